# Stand-in for the JSON package in the WebAssembly build: looked up by the
# folders read here, used by none of the targets built.
set(nlohmann_json_FOUND TRUE)
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
endif()
