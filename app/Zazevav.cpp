// The desktop companion's program.
#include "companion/ZazevavApp.h"

int main(int argc, char** argv) {
    return RunZazevav(argc, argv);
}
