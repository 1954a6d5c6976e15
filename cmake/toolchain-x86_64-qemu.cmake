# The host's x86-64 build with the tests run on an emulated processor: qemu-user
# with the processor model of TZM_QEMU_CPU, read when each test runs
# (cmake/qemu-x86_64-cpu.sh), so that one build serves every model. Marked as
# a cross build, so that the suites know they are emulated and shorten their
# longest runs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-x86_64-cpu.sh)
