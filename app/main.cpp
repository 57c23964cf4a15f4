// The program's entry point. Until the frame exists it only says so.
#include <cstdio>

int main() {
    std::puts("TARVO - Control Horario del Personal: the window frame is not built yet.");
    return 0;
}
