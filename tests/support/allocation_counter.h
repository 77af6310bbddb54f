#pragma once

namespace zb::test {

// Heap allocations made through C++ operator new since the program started. Linking the allocation counter
// (the `zb_allocation_counter` object library) replaces the global operator new of the whole executable, which is
// why the tests that use it live in executables of their own. Memory a driver takes with malloc is not counted.
long allocationCount();

} // namespace zb::test
