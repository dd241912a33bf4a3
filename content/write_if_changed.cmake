# write_if_changed(<path> <text>): the content build's scripts lay out a built file this way, so a
# file whose text stays the same keeps its time and nothing that depends on it is built again.
function(write_if_changed path text)
  set(current "")
  if(EXISTS ${path})
    file(READ ${path} current)
  endif()
  if(NOT current STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()
