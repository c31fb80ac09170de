# The query catalogue against a fresh database per case.
corvane_test(db_catalogue_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/CatalogueProcessTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CatalogueSounderTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CatalogueDistributionTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CatalogueStatusMapTest.cpp
  LIBS
    corvane_dbtestsupport
    corvane_db
    corvane_testsupport
    SQLite::SQLite3
    Qt5::Core
)

# The executive's store of the distribution rows of sentence 471 over the
# catalogue; apart, since it links the whole executive library.
corvane_test(db_catalogue_adapter_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/CatalogueAdapterTest.cpp
  LIBS
    corvane_dbtestsupport
    corvane_app
    corvane_db
    corvane_testsupport
    SQLite::SQLite3
    Qt5::Core
)
