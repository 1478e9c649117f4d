// Does nothing but start and end, linked like the program: the cost of a process start,
// which the benchmark takes off the program's own cost on the example BBS.
#include <iostream>

int main() {
  std::cout.flush();
  return 0;
}
