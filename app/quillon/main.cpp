#include <cstdio>

int main()
{
    std::puts("Quillon: the model layer is built; the main window arrives with the application shell.");
    return 0;
}
