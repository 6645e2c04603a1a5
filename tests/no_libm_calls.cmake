# cmake -DNM=nm -DFILES=a,b,... [-DONLY=regex] -P no_libm_calls.cmake
# Fails when one of the files (the simulation's libraries and objects)
# calls a transcendental function of the C library, whose code is chosen by
# the processor the program runs on: the simulation has its own
# (core/maths.h), the same bits on every machine.
string(REPLACE "," ";" files "${FILES}")
set(found "")
foreach(file ${files})
  if(ONLY AND NOT file MATCHES "${ONLY}")
    continue()
  endif()
  execute_process(COMMAND ${NM} -u ${file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}")
  endif()
  string(REGEX MATCHALL
         "U (sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|exp10|log|log2|log10|log1p|pow|cbrt|hypot|sincos|erf|erfc|lgamma|tgamma)[fl]?(@[A-Z_0-9.]*)?\n"
         calls "${out}")
  foreach(call ${calls})
    string(STRIP "${call}" call)
    list(APPEND found "${file}: ${call}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "C library maths in the simulation:\n${text}")
endif()
message(STATUS "no C library transcendental calls")
