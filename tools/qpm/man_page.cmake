# Makes qpm's manual page with help2man from qpm's own --help texts: the
# program's help, then a COMMANDS section with each subcommand's help.
#   cmake -DQPM=path/to/qpm -DHELP2MAN=path/to/help2man -DOUTPUT=qpm.1 -P man_page.cmake
execute_process(COMMAND ${QPM} --help OUTPUT_VARIABLE main_help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qpm --help failed: ${status}")
endif()

# The subcommands are the indented names under "Subcommands:".
string(REGEX REPLACE ".*\nSubcommands:\n" "" listing "${main_help}")
string(REGEX MATCHALL "(^|\n)  [a-z]+ " names "${listing}")

set(include_text "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" command)
  execute_process(COMMAND ${QPM} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qpm ${command} --help failed: ${status}")
  endif()
  # Plain text for roff: backslashes escaped, no line taken for a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include_text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT}.include "${include_text}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --section 1 --source "paper helper"
          --name "install, inspect and build label-paper packages (.qpm)"
          --include ${OUTPUT}.include --output ${OUTPUT} ${QPM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${status}")
endif()
