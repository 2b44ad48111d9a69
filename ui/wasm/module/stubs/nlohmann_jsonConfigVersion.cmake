# Any version asked for is accepted (see nlohmann_jsonConfig.cmake).
set(PACKAGE_VERSION 3.99)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
