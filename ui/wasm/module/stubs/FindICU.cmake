# Stand-in for FindICU in the WebAssembly build: the model folder looks ICU up,
# but the portable targets built here never link it.
set(ICU_FOUND TRUE)
foreach(component uc i18n)
  if(NOT TARGET ICU::${component})
    add_library(ICU::${component} INTERFACE IMPORTED)
  endif()
endforeach()
