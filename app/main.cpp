// velmor: the program's entry point.
#include <cstdio>

int main() {
    std::printf("VELMOR\n");
    return 0;
}
