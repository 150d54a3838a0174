#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillon {

// One web SMS service as its description file gives it: where requests go, what they carry (templates
// with placeholders), and how its answers say whether a message was taken. Texts are Windows-1252.
struct WebServiceDescription
{
    enum class Method { Get, Post };
    enum class Body { None, Form, Json };
    enum class Auth { None, Basic };
    enum class Encoding { Utf8, Windows1252 };

    // A range of HTTP status codes, both ends included.
    struct StatusRange
    {
        int first = 0;
        int last = 0;
        bool Contains(int status) const { return status >= first && status <= last; }
    };
    using Template = std::pair<std::string, std::string>; // a name, and its value with placeholders

    // The file it came from, for messages.
    std::string file;

    std::string name;
    std::string comment;
    std::string link;

    // The parts of the address.
    std::string url;    // as written, placeholders included
    std::string scheme; // "https", or "http" for loopback or when allowed
    std::string host;
    int port = 443;
    bool insecureHttp = false; // plain HTTP to a host that is not this machine, allowed by the file
    std::string caFile;        // a private authority's certificates (absolute path); empty: the system's

    Method method = Method::Post;
    Body body = Body::None;
    Auth auth = Auth::None;
    Encoding encoding = Encoding::Utf8;
    std::vector<Template> query;   // added to the address
    std::vector<Template> form;    // the form body
    std::string json;              // the JSON body's template
    std::vector<Template> headers; // extra header lines

    // The compose page's rules.
    int partChars = 160;
    bool joins = false; // the service joins a long text itself: one request per message
    bool senderName = true;
    bool needsLogin = false; // some template names the login or the password, or auth is basic
    bool keyOnly = false;    // of the login only the password is sent: a key, without a user name

    // The answer.
    std::vector<StatusRange> successStatus{{200, 299}};
    std::string successPattern;
    std::string reasonJson;
    std::string reasonPattern;
    std::string idJson;
    std::string idPattern;
    std::vector<StatusRange> laterStatus{{429, 429}, {503, 503}};
};

} // namespace quillon
