# Writes the file INPUT as a C++ raw string literal into OUTPUT.
file(READ "${INPUT}" _text)
get_filename_component(_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
file(WRITE "${OUTPUT}.tmp" "R\"PELICOR_TEXT(${_text})PELICOR_TEXT\"\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
