# Echo-sounder registration and deletion on a real database made from data/.
corvane_test(db_registration_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/RegistrationTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/RegistrationFailureTest.cpp
  LIBS
    corvane_dbtestsupport
    corvane_db
    corvane_testsupport
    SQLite::SQLite3
    Qt5::Core
)
