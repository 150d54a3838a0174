// What comes back from the network: a gateway's answer to a part (the line that tells why it was
// refused) and a news file from the web site. The first byte chooses: even the gateway answer, odd the
// news.
#include "FuzzSupport.h"

#include "gateway/NewsCheck.h"
#include "gateway/SendSmartProvider.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    const std::string answer(input.rest);
    if (input.mode % 2 == 0) {
        (void)SendSmartProvider::RefusalLine(answer);
        return 0;
    }
    std::string title;
    std::string text;
    if (NewsCheck::ParseNews(answer, title, text))
        fuzz::Require(title.size() + text.size() <= NewsCheck::kMaxNewsBytes + 2 * 1024,
                      "a news item stays within its size");
    (void)NewsCheck::NextNewsNumber(answer);
    return 0;
}
