# Makes the program folder's data/ show the repository's sample data: one
# symbolic link per entry of the source data folder, so that edits to the data
# need no rebuild. Generated entries (compiled scripts) live beside the links.
# Usage: cmake -DSOURCE=<repo>/data -DTARGET=<bin>/data -P LinkData.cmake
file(MAKE_DIRECTORY ${TARGET})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry IN LISTS entries)
  if(NOT EXISTS ${TARGET}/${entry} AND NOT IS_SYMLINK ${TARGET}/${entry})
    file(CREATE_LINK ${SOURCE}/${entry} ${TARGET}/${entry} SYMBOLIC)
  endif()
endforeach()
