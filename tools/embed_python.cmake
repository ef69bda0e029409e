# Turns the program's Python modules into a C++ source holding their text as
# data, so that they are part of the program and never read from disk.
#
#   cmake -DSOURCE_DIR=<repository> -DOUTPUT=<file.cpp> -P embed_python.cmake <module.py>...
#
# Each module is named by its path relative to SOURCE_DIR (the name its traces
# show) and by its file stem (its name in the package).

# The modules are the arguments after the script's own path.
set(files "")
set(start 0)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(start GREATER 0 AND i GREATER_EQUAL start)
    list(APPEND files "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR start "${i} + 2")
  endif()
endforeach()

set(data "")
set(table "")
set(n 0)
foreach(file IN LISTS files)
  get_filename_component(stem "${file}" NAME_WE)
  file(READ "${SOURCE_DIR}/${file}" hex HEX)
  # 16 bytes a line, and a closing 0 so that an empty file still makes an array.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND data "// ${file}\nconst unsigned char kText${n}[] = {\n${bytes}0x00};\n\n")
  string(APPEND table "        {\"${stem}\", \"${file}\", text(kText${n}, sizeof kText${n} - 1)},\n")
  math(EXPR n "${n} + 1")
endforeach()

set(out "// Made by the build from the program's Python modules (tools/embed_python.cmake).\n")
string(APPEND out "#include \"myutil/pysources.h\"\n\nnamespace pyhost {\nnamespace {\n\n")
string(APPEND out "${data}")
string(APPEND out "std::string_view text(const unsigned char* bytes, std::size_t size) {\n")
string(APPEND out "    return {reinterpret_cast<const char*>(bytes), size};\n}\n\n}  // namespace\n\n")
string(APPEND out "std::span<const ModuleSource> moduleSources() {\n")
string(APPEND out "    static const ModuleSource sources[] = {\n${table}    };\n")
string(APPEND out "    return sources;\n}\n\n}  // namespace pyhost\n")

file(WRITE "${OUTPUT}" "${out}")
