# The token store and the token lookups, with other processes that share the
# cache and its lock.
add_executable(corvane_token_lockholder ${CMAKE_CURRENT_SOURCE_DIR}/tokenlockholder.cpp)
corvane_defaults(corvane_token_lockholder)

add_executable(corvane_token_peer ${CMAKE_CURRENT_SOURCE_DIR}/TokenPeer.cpp)
target_link_libraries(corvane_token_peer PRIVATE corvane_db Qt5::Core)
corvane_defaults(corvane_token_peer)

corvane_test(db_token_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/TokenStoreTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TokenSharingTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TokenLookupTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TokenCacheFileTest.cpp
  LIBS
    corvane_dbtestsupport
    corvane_db
    corvane_testsupport
    SQLite::SQLite3
    Qt5::Core
)
add_dependencies(db_token_tests corvane_token_lockholder corvane_token_peer)
