# Fails when a C++ file of the tree is not formatted with the checked-in .clang-format.
#   cmake -DROOT=<source dir> -DCLANG_FORMAT=<clang-format> -P format_check.cmake
# Files are listed when the check runs, so a new file is checked without configuring again.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found: scripts/setup.sh installs it")
endif()
set(files)
foreach(dir app bench engine game tests tools)
  file(GLOB_RECURSE found "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(SORT files)
list(LENGTH files count)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror --style=file ${files}
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Files above are not formatted: run clang-format -i on them")
endif()
message(STATUS "${count} files formatted")
