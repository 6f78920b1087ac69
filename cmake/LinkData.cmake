# Makes the program folder's data/ show the repository's sample data: folders
# are made as real folders (the file index does not walk linked folders) and
# every file is a symbolic link, so that edits to the data need no rebuild.
# Generated entries (compiled scripts) live beside the links.
# Usage: cmake -DSOURCE=<repo>/data -DTARGET=<bin>/data -P LinkData.cmake
file(MAKE_DIRECTORY ${TARGET})
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
list(SORT entries)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE}/${entry})
    # A link to the folder from an older layout becomes a real folder.
    if(IS_SYMLINK ${TARGET}/${entry})
      file(REMOVE ${TARGET}/${entry})
    endif()
    file(MAKE_DIRECTORY ${TARGET}/${entry})
  elseif(NOT EXISTS ${TARGET}/${entry} AND NOT IS_SYMLINK ${TARGET}/${entry})
    file(CREATE_LINK ${SOURCE}/${entry} ${TARGET}/${entry} SYMBOLIC)
  endif()
endforeach()
# A link whose data file was deleted or moved would still be listed and
# copied by the program's tests: drop links that lead nowhere.
file(GLOB_RECURSE present RELATIVE ${TARGET} ${TARGET}/*)
foreach(entry IN LISTS present)
  if(IS_SYMLINK ${TARGET}/${entry} AND NOT EXISTS ${TARGET}/${entry})
    file(REMOVE ${TARGET}/${entry})
  endif()
endforeach()
