# Checks that LICENSE, the licence at the top of the tree, states what packaging/copyright says
# of the program's own files: the same holder and the same Expat text, so that the two cannot
# drift apart.
# Usage: cmake -DSOURCE_DIR=<the source tree> -P LicenseMatchesCopyright.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE_DIR}/LICENSE" license)
file(READ "${SOURCE_DIR}/packaging/copyright" copyright)

# The program's own paragraph: "Files: *", its holder and its licence's name.
if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: ([^\n]+)\nLicense: ([^\n]+)\n")
  message(FATAL_ERROR "packaging/copyright has no paragraph for Files: *")
endif()
set(holder "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
# The licence's text: its stand-alone paragraph, each line indented by one space, "." for an
# empty line.
string(FIND "${copyright}" "\nLicense: ${name}\n " start)
if(start EQUAL -1)
  message(FATAL_ERROR "packaging/copyright has no text for the licence ${name}")
endif()
string(LENGTH "\nLicense: ${name}\n" skip)
math(EXPR start "${start} + ${skip}")
string(SUBSTRING "${copyright}" ${start} -1 rest)
string(REGEX MATCH "^( [^\n]*\n)+" text "${rest}")
string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" text "${text}")
string(REGEX REPLACE "(^|\n) " "\\1" text "${text}")

set(expected "MIT License\n\nCopyright (c) ${holder}\n\n${text}")
if(NOT license STREQUAL expected)
  message(FATAL_ERROR "LICENSE does not state packaging/copyright's ${name} licence for "
                      "${holder}; it should read:\n${expected}")
endif()
message(STATUS "LICENSE states the ${name} licence of packaging/copyright for ${holder}")
