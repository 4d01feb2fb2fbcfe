# AddressSanitizer and UndefinedBehaviorSanitizer over every target of the build.
# Included from the top level before any target exists, so the flags reach all.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TINDREL_SANITIZE and TINDREL_FUZZ need clang: configure with "
    "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

# Asio looks for coroutines in <experimental/coroutine> under clang, which
# libstdc++ does not have; its <coroutine> works with clang 14.
add_compile_definitions(ASIO_HAS_CO_AWAIT=1)

# Debug, so that the executables keep their symbols for the reports (other
# builds strip them) and assertions stay on; -O1 keeps the suite fast.
set(CMAKE_BUILD_TYPE Debug)
add_compile_options(-O1)

# Undefined behaviour stops the process like a memory error does, so a test
# cannot pass over it. Two checks are left out:
# - function (indirect calls' types): clang 14 cannot place its prologue data for
#   coroutines under -ffunction-sections ("Cannot represent a difference across sections");
# - vptr (dynamic types): gmodule links with --export-dynamic, so JavaScriptCore,
#   built without RTTI, calls our instrumented copies of libstdc++'s inline
#   functions on its own objects, and every such call reads as an "invalid vptr".
set(_tindrel_sanitizers -fsanitize=address,undefined -fno-sanitize=function,vptr
  -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${_tindrel_sanitizers})
add_link_options(${_tindrel_sanitizers})
if(TINDREL_FUZZ)
  # Coverage for libFuzzer in every library; only the targets in fuzz/ link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
