# The values of PlugIn/Filter/Adaptive/engine/filter_limits.h for files CMake writes, read from
# the header as it is written: quenbar_filter_limit(kDelayMaximum delay_maximum) sets
# delay_maximum to the literal after `kDelayMaximum =`.
set(QUENBAR_FILTER_LIMITS_HEADER
    ${CMAKE_CURRENT_LIST_DIR}/../PlugIn/Filter/Adaptive/engine/filter_limits.h)

function(quenbar_filter_limit name variable)
  file(STRINGS ${QUENBAR_FILTER_LIMITS_HEADER} lines REGEX " ${name} = ")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT lines MATCHES " ${name} = ([-+.0-9eE]+)")
    message(FATAL_ERROR "filter_limits.h declares no single literal ${name}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUENBAR_FILTER_LIMITS_HEADER})
endfunction()
