# verdane_core: everything of the application but the process entry.
# Sources are collected by folder so that a new file needs no list edit.
set(VERDANE_CORE_DIRS app core features plugins generated)
set(VERDANE_CORE_SOURCES)
foreach(dir ${VERDANE_CORE_DIRS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  list(APPEND VERDANE_CORE_SOURCES ${found})
endforeach()
file(GLOB_RECURSE VERDANE_CORE_RESOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.qrc)

find_package(ICU REQUIRED COMPONENTS i18n uc)
add_library(verdane_core STATIC ${VERDANE_CORE_SOURCES} ${VERDANE_CORE_RESOURCES})
set_target_properties(verdane_core PROPERTIES AUTOMOC ON AUTORCC ON)
# Re-run moc when the globbed file list changes (new headers are otherwise missed).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/verdane_core_sources.txt CONTENT "${VERDANE_CORE_SOURCES}")
set_property(TARGET verdane_core PROPERTY AUTOGEN_TARGET_DEPENDS ${CMAKE_BINARY_DIR}/verdane_core_sources.txt)
target_include_directories(verdane_core PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(verdane_core PUBLIC
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Concurrent
  QCoro6::Core nlohmann_json::nlohmann_json
  PkgConfig::SODIUM SQLite::SQLite3 ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
target_link_libraries(verdane_core PUBLIC ICU::i18n ICU::uc)
target_compile_definitions(verdane_core PUBLIC QT_NO_KEYWORDS)
target_compile_options(verdane_core PRIVATE -Wall -Wextra)

# One precompiled header shared by every C++ target of the project.
add_library(verdane_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_link_libraries(verdane_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
target_compile_definitions(verdane_pch PUBLIC QT_NO_KEYWORDS)
target_precompile_headers(verdane_pch PUBLIC ${PROJECT_SOURCE_DIR}/cmake/verdane_pch.h)
target_precompile_headers(verdane_core REUSE_FROM verdane_pch)

function(verdane_use_pch target)
  target_precompile_headers(${target} REUSE_FROM verdane_pch)
endfunction()
