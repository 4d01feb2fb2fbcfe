/*
 * Passes run the arguments without the program name, even when argc is zero.
 */
#include "shell/run.h"

int main(int argc, char** argv) {
  tindrel::run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
