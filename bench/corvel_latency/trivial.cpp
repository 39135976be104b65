// The smallest C++ program: the baseline cost of starting a process of this kind.
#include <iostream>

int main() {
  return std::cout ? 0 : 1;
}
