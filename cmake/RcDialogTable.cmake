# Writes one DIALOGEX resource of a .rc file as a qbui::DialogTemplate table (C++), so that the
# headless window backend makes the same dialog the resource compiler puts into the DLL.
#
#   cmake -DRC_FILE=<file.rc> -DDIALOG=<resource name> -DVARIABLE=<C++ name>
#         -DHEADER=<header declaring it> -DOUTPUT=<file.cpp> -P RcDialogTable.cmake
#
# Symbols (ids, styles, the language) are written as they stand in the .rc: the C++ compiler
# resolves them from resource.h and ui/win32_compat.h. Styles follow the resource compiler's
# rules: a control starts from WS_CHILD | WS_VISIBLE and its statement's own bits, then the
# style given is applied term by term ("NOT X" clears X); CAPTION adds WS_CAPTION and FONT adds
# DS_SETFONT to the dialog's style. Anything the table cannot say, or this script does not
# know, stops the build rather than giving a dialog that differs from the resource.

cmake_policy(VERSION 3.25)

foreach(var RC_FILE DIALOG VARIABLE HEADER OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RcDialogTable: ${var} is not set")
  endif()
endforeach()

function(rc_fail what)
  message(FATAL_ERROR "${RC_FILE}: dialog ${DIALOG}: ${what}")
endfunction()

# Splits a statement's arguments at the commas outside string literals; the list goes to out.
function(rc_split_arguments text out)
  string(REGEX MATCHALL "\"[^\"]*\"" literals "${text}")
  set(index 0)
  foreach(literal IN LISTS literals)
    string(REPLACE "${literal}" "@RC_LITERAL_${index}@" text "${text}")
    math(EXPR index "${index} + 1")
  endforeach()
  string(REPLACE "," ";" pieces "${text}")
  set(arguments "")
  foreach(piece IN LISTS pieces)
    string(STRIP "${piece}" piece)
    set(index 0)
    foreach(literal IN LISTS literals)
      string(REPLACE "@RC_LITERAL_${index}@" "${literal}" piece "${piece}")
      math(EXPR index "${index} + 1")
    endforeach()
    list(APPEND arguments "${piece}")
  endforeach()
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

# A string literal of the .rc as a C++ literal (the same escapes, minus the doubled quote).
function(rc_literal token out)
  if(NOT token MATCHES "^\"[^\"]*\"$")
    rc_fail("expected a string, found '${token}'")
  endif()
  set(${out} "${token}" PARENT_SCOPE)
endfunction()

# A style expression applied to a starting style, as a C++ expression of type DWORD.
function(rc_style start expression out)
  set(result "${start}")
  if(NOT expression STREQUAL "")
    string(REPLACE "|" ";" terms "${expression}")
    foreach(term IN LISTS terms)
      string(STRIP "${term}" term)
      if(term MATCHES "^NOT[ \t]+([A-Za-z0-9_]+)$")
        if(result STREQUAL "")
          set(result "0")
        endif()
        set(result "((${result}) & ~${CMAKE_MATCH_1})")
      elseif(term MATCHES "^[A-Za-z0-9_]+$")
        if(result STREQUAL "")
          set(result "${term}")
        else()
          set(result "${result} | ${term}")
        endif()
      else()
        rc_fail("cannot read the style term '${term}'")
      endif()
    endforeach()
  endif()
  set(${out} "static_cast<DWORD>(${result})" PARENT_SCOPE)
endfunction()

file(READ "${RC_FILE}" content)
string(REGEX REPLACE "//[^\n]*" "" content "${content}")
foreach(unsupported ";" "[" "]")
  string(FIND "${content}" "${unsupported}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${RC_FILE}: '${unsupported}' outside comments is not supported")
  endif()
endforeach()
string(REPLACE "\n" ";" raw_lines "${content}")

# Statements continued on the next line (after a ',' or '|') are joined into one.
set(lines "")
set(pending "")
foreach(line IN LISTS raw_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(APPEND pending " ${line}")
  if(NOT line MATCHES "[,|]$")
    string(STRIP "${pending}" pending)
    list(APPEND lines "${pending}")
    set(pending "")
  endif()
endforeach()

set(language "")
set(state outside)  # outside, options, controls, done
set(controls "")
set(control_count 0)
foreach(line IN LISTS lines)
  if(state STREQUAL "outside")
    if(line MATCHES "^LANGUAGE[ \t]+(.*)$")
      rc_split_arguments("${CMAKE_MATCH_1}" args)
      list(LENGTH args n)
      if(NOT n EQUAL 2)
        rc_fail("LANGUAGE wants a primary and a sublanguage")
      endif()
      list(GET args 0 primary)
      list(GET args 1 secondary)
      set(language "MAKELANGID(${primary}, ${secondary})")
    elseif(line MATCHES "^${DIALOG}[ \t]+DIALOGEX[ \t]+(.*)$")
      rc_split_arguments("${CMAKE_MATCH_1}" args)
      list(LENGTH args n)
      if(NOT n EQUAL 4)
        rc_fail("DIALOGEX wants x, y, width and height (no help id)")
      endif()
      list(GET args 0 dialog_x)
      list(GET args 1 dialog_y)
      list(GET args 2 dialog_cx)
      list(GET args 3 dialog_cy)
      set(state options)
      set(style_expression "")
      set(has_style OFF)
      set(caption "")
      set(font_size "")
    endif()
  elseif(state STREQUAL "options")
    if(line MATCHES "^STYLE[ \t]+(.*)$")
      set(style_expression "${CMAKE_MATCH_1}")
      set(has_style ON)
    elseif(line MATCHES "^CAPTION[ \t]+(.*)$")
      rc_literal("${CMAKE_MATCH_1}" caption)
    elseif(line MATCHES "^FONT[ \t]+(.*)$")
      rc_split_arguments("${CMAKE_MATCH_1}" args)
      list(LENGTH args n)
      if(n LESS 2)
        rc_fail("FONT wants a size and a face")
      endif()
      list(GET args 0 font_size)
      list(GET args 1 font_face)
      rc_literal("${font_face}" font_face)
      # Weight, italic and character set: the table has no room for others than 0.
      list(SUBLIST args 2 -1 font_rest)
      foreach(value IN LISTS font_rest)
        if(NOT value MATCHES "^0(x0+)?$")
          rc_fail("FONT weight, italic and character set must be 0")
        endif()
      endforeach()
    elseif(line STREQUAL "BEGIN" OR line STREQUAL "{")
      set(state controls)
    else()
      rc_fail("unsupported dialog statement '${line}'")
    endif()
  elseif(state STREQUAL "controls")
    if(line STREQUAL "END" OR line STREQUAL "}")
      set(state done)
      break()
    endif()
    if(NOT line MATCHES "^([A-Z]+)[ \t]+(.*)$")
      rc_fail("cannot read the control '${line}'")
    endif()
    set(keyword "${CMAKE_MATCH_1}")
    rc_split_arguments("${CMAKE_MATCH_2}" args)
    list(LENGTH args n)
    set(text "\"\"")
    set(style_given "")
    if(keyword STREQUAL "CONTROL")
      # CONTROL text, id, class, style, x, y, cx, cy
      if(NOT n EQUAL 8)
        rc_fail("CONTROL wants text, id, class, style, x, y, cx, cy (no extended style)")
      endif()
      list(GET args 0 text)
      list(GET args 1 id)
      list(GET args 2 class_name)
      list(GET args 3 style_given)
      list(SUBLIST args 4 4 geometry)
      string(TOLOWER "${class_name}" class_name)
      if(class_name STREQUAL "\"button\"")
        set(class Button)
      elseif(class_name STREQUAL "\"edit\"")
        set(class Edit)
      elseif(class_name STREQUAL "\"static\"")
        set(class Static)
      elseif(class_name STREQUAL "\"combobox\"")
        set(class ComboBox)
      else()
        rc_fail("CONTROL of class ${class_name} has no headless counterpart")
      endif()
      set(start "WS_CHILD | WS_VISIBLE")
    else()
      # keyword [text,] id, x, y, cx, cy [, style]
      if(keyword STREQUAL "LTEXT" OR keyword STREQUAL "PUSHBUTTON")
        set(first_geometry 2)
        list(GET args 0 text)
        list(GET args 1 id)
      elseif(keyword STREQUAL "EDITTEXT" OR keyword STREQUAL "COMBOBOX")
        set(first_geometry 1)
        list(GET args 0 id)
      else()
        rc_fail("the control statement ${keyword} is not supported")
      endif()
      math(EXPR style_index "${first_geometry} + 4")
      if(n GREATER style_index)
        list(GET args ${style_index} style_given)
        math(EXPR last "${style_index} + 1")
        if(n GREATER last)
          rc_fail("${keyword} ${id}: extended styles are not supported")
        endif()
      elseif(n LESS style_index)
        rc_fail("${keyword} wants an id and x, y, cx, cy")
      endif()
      list(SUBLIST args ${first_geometry} 4 geometry)
      if(keyword STREQUAL "LTEXT")
        set(class Static)
        set(start "WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP")
      elseif(keyword STREQUAL "PUSHBUTTON")
        set(class Button)
        set(start "WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP")
      elseif(keyword STREQUAL "EDITTEXT")
        set(class Edit)
        set(start "WS_CHILD | WS_VISIBLE | ES_LEFT | WS_BORDER | WS_TABSTOP")
      else()
        # Without a style the compiler gives a combo box a default of its own; not in use.
        if(style_given STREQUAL "")
          rc_fail("COMBOBOX ${id}: give its style")
        endif()
        set(class ComboBox)
        set(start "WS_CHILD | WS_VISIBLE")
      endif()
    endif()
    rc_literal("${text}" text)
    rc_style("${start}" "${style_given}" style)
    list(JOIN geometry ", " geometry)
    string(APPEND controls
           "    {ControlClass::${class}, ${id}, ${text}, ${geometry},\n     ${style}},\n")
    math(EXPR control_count "${control_count} + 1")
  endif()
endforeach()

if(NOT state STREQUAL "done")
  rc_fail("not found, or its BEGIN ... END is incomplete")
endif()
if(language STREQUAL "")
  rc_fail("no LANGUAGE statement before it")
endif()
if(NOT has_style)
  rc_fail("give the dialog's STYLE")
endif()
if(control_count EQUAL 0)
  rc_fail("has no controls")
endif()
set(dialog_style "${style_expression}")
if(NOT caption STREQUAL "")
  string(APPEND dialog_style " | WS_CAPTION")
else()
  set(caption "\"\"")
endif()
if(NOT font_size STREQUAL "")
  string(APPEND dialog_style " | DS_SETFONT")
else()
  rc_fail("give the dialog's FONT")
endif()
rc_style("" "${dialog_style}" dialog_style)

get_filename_component(rc_name "${RC_FILE}" NAME)
file(WRITE "${OUTPUT}.tmp" "\
// Generated from ${rc_name} (dialog ${DIALOG}) by cmake/RcDialogTable.cmake: edit the .rc.
#include \"${HEADER}\"

#include \"resource.h\"
#include \"ui/win_app.h\"

namespace {

using qbui::ControlClass;

const qbui::DialogControlTemplate kControls[] = {
${controls}};

}  // namespace

const qbui::DialogTemplate ${VARIABLE} = {
    ${DIALOG},
    ${language},
    ${dialog_x}, ${dialog_y}, ${dialog_cx}, ${dialog_cy},
    ${dialog_style},
    ${caption},
    ${font_size},
    ${font_face},
    kControls,
    sizeof kControls / sizeof kControls[0],
};

#if !defined(_WIN32)
// The native module has no resource section: the table becomes its resource here.
[[maybe_unused]] static const bool kRegistered =
    qbui::RegisterDialogTemplate(qbui::HeadlessModuleInstance(), &${VARIABLE});
#endif
")
# Rewritten only when it changed, so that an edit elsewhere in the .rc rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
