// The sounder registry: configured sounders, their DDS and HDDS processes and
// parameters, and the sounders seen on the network.
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(CatalogueTest, OnlyTemplatesMeanNoSounders)
{
    // The vector starts with an entry so the test shows that listSounders empties it before
    // filling. The fixture holds only template rows (soundertype 1, the type the queries below
    // leave out), so the list comes back empty and the result is still 0.
    std::vector<tagSounderPair> sounders{{9, 9}};
    EXPECT_EQ(db().listSounders(sounders), 0);
    EXPECT_TRUE(sounders.empty());
    std::vector<tagSounderProcess> processes{{9, 9, "stale"}};
    EXPECT_EQ(db().listSounderProcesses(processes), 0);
    EXPECT_TRUE(processes.empty());
}

TEST_F(CatalogueTest, SounderListsLeaveOutTemplatesAndTheRealListTheDummies)
{
    // Three sounders of types 5, 7 and 6; the one with serial 99 is the one the real list drops,
    // matching the serialnumber <> 99 filter below.
    addSounder(30, 5, 12, "AB_12");
    addSounder(40, 7, 99, "DUMMY");
    addSounder(50, 6, 3, "CD");

    // Rows come in the order the query gives them.
    const auto pairs = [](const std::vector<tagSounderPair> &list) {
        std::vector<std::string> texts;
        for (const tagSounderPair &p : list)
            texts.push_back(std::to_string(p.soundertype) + "_" + std::to_string(p.serialnumber));
        return texts;
    };
    std::vector<tagSounderPair> sounders;
    ASSERT_EQ(db().listSounders(sounders), 0);
    // The expected list is queried straight from the file, so both the filter and the row order
    // are checked without hard-coding an order.
    EXPECT_EQ(pairs(sounders), columnOnFile(dbFile(), "select soundertype || '_' || serialnumber  from "
                                                      "dds_parameters where soundertype <> 1"));
    EXPECT_EQ(sounders.size(), 3u);
    ASSERT_EQ(db().listRealSounders(sounders), 0);
    EXPECT_EQ(pairs(sounders), columnOnFile(dbFile(), "select soundertype || '_' || serialnumber  from "
                                                      "dds_parameters where serialnumber <> 99 and soundertype <> 1"));
    // Three sounders minus the serial-99 dummy leaves two.
    EXPECT_EQ(sounders.size(), 2u);

    std::vector<tagSounderProcess> processes;
    ASSERT_EQ(db().listSounderProcesses(processes), 0);
    std::vector<std::string> texts;
    for (const tagSounderProcess &p : processes)
        texts.push_back(std::to_string(p.soundertype) + "_" + std::to_string(p.serialnumber) + " " + p.processname);
    // Each sounder's process is found by matching process.pid with dds_parameters.id, and the text
    // reads "type_serial processname".
    EXPECT_EQ(texts, columnOnFile(dbFile(), "select soundertype || '_' || serialnumber || ' ' || processname from "
                                            "dds_parameters, process where (soundertype <> 1 AND process.pid == "
                                            "dds_parameters.id)"));
    EXPECT_EQ(processes.size(), 3u);
}

TEST_F(CatalogueTest, TheSounderNameIsTheDdsNameAfterItsFirstUnderscore)
{
    addSounder(30, 5, 12, "AB_12");
    // Process 60 gets a dds_parameters row (type 8, serial 1) whose name has no underscore, so the
    // lookup finds a row but has nothing to cut.
    sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(60, 'DDSNOUNDERSCORE');"
                        "INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES(60, 8, 1)");
    const struct
    {
        int type, serial;
        const char *expected;
    } cases[] = {
        {5, 12, "AB_12"},     // only the first underscore separates
        {8, 1, "untouched"},  // no underscore
        {5, 13, "untouched"}, // no row
    };
    for (const auto &c : cases) {
        std::string name = "untouched";
        // The name starts as "untouched", so a missing row or a missing underscore must leave it
        // as is while the call still returns 0.
        EXPECT_EQ(db().readSounderNameOfDds(name, c.type, c.serial), 0);
        EXPECT_EQ(name, c.expected) << c.type << "_" << c.serial;
    }
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, DdsParametersOfANamedProcess)
{
    tagDdsParams params;
    // dds_generic_xj is the template's process, so its row carries soundertype 1 and serial 0.
    ASSERT_EQ(db().readDdsParams(params, "dds_generic_xj"), 0);
    EXPECT_EQ(params.soundertype, 1u);
    EXPECT_EQ(params.serialnumber, 0u);
    EXPECT_EQ(params.rawdata_location, "C:/hyxdata/raw/");
    EXPECT_EQ(params.rawdata_location_structure, "SURVEYNAME/SOUNDERTYPE/SERIALNUMBER");
    EXPECT_EQ(params.file_name_structure, "SHIP_LINE_DATE_TIME");
    EXPECT_EQ(params.comment, "Template of the data distribution of a new echo sounder");

    // A name that tries to widen the match finds nothing.
    tagDdsParams kept;
    kept.comment = "kept";
    // The quotes and OR count as part of the name, so no process matches. The call returns -1 and
    // leaves the output struct as it was.
    EXPECT_EQ(db().readDdsParams(kept, "x') OR ('1'='1"), -1);
    EXPECT_EQ(kept.comment, "kept");
}

TEST_F(CatalogueTest, DetectedSoundersAreInsertedAndDeletedByTypeAndSerial)
{
    // The third argument is stored as no_of_heads, as the check below reads it.
    EXPECT_EQ(db().insertDetectedSounder(5, 12, 2), 0);
    EXPECT_EQ(db().insertDetectedSounder(5, 13, 1), 0);
    EXPECT_EQ(db().deleteDetectedSounder(5, 12), 0);
    EXPECT_EQ(db().deleteDetectedSounder(9, 9), 0); // nothing to delete is no failure
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT soundertype || '_' || serialnumber || '_' || no_of_heads FROM "
                                     "detected_echosounders"),
              std::vector<std::string>{"5_13_1"});
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, HddsOfASounderWithItsGridAndStartParameters)
{
    addSounder(30, 5, 12, "AB_12");

    tagHddsOfSounder hdds;
    // The sounder added with 30 has its HDDS process at id 31, named after the sounder with an
    // HDDS_ prefix.
    ASSERT_EQ(db().readHddsOfSounder(hdds, 5, 12), 0);
    EXPECT_EQ(hdds.id, 31u);
    EXPECT_EQ(hdds.processname, "HDDS_AB_12");
    // Stale values are set so that the missing sounder 5_13 must reset both fields to 0 and empty,
    // yet still return 0.
    hdds = {77, "stale"};
    ASSERT_EQ(db().readHddsOfSounder(hdds, 5, 13), 0);
    EXPECT_EQ(hdds.id, 0u);
    EXPECT_EQ(hdds.processname, "");

    HddsParameters start;
    ASSERT_EQ(db().readHddsStartParams(5, 12, start), 0);
    EXPECT_EQ(start.processname, "HDDS_AB_12");
    EXPECT_EQ(start.hdds_path, "HDDS.exe");
    EXPECT_EQ(start.hdds_argument_str, "-name HDDS_AB_12");
    EXPECT_EQ(start.hdds_send_socket_id, 110u);
    EXPECT_EQ(start.hdds_recv_socket_id, 112u);

    // The template's grid settings, with an argument string longer than its
    // 100-byte buffer.
    const std::string longArguments(150, 'a');
    // Row 21 is the one read below as hdds_generic_xj.
    sqlOnFile(dbFile(), "UPDATE hdds_parameters SET hdds_argument_str = '" + longArguments + "' WHERE id = 21");
    tagHddsGridParams grid;
    ASSERT_EQ(db().readHddsParams(grid, "hdds_generic_xj"), 0);
    const std::string path = columnOnFile(dbFile(), "SELECT hdds_path FROM hdds_parameters WHERE id = 21").at(0);
    // Texts are cut to 99 characters: 150 'a' come back as 99.
    EXPECT_EQ(grid.hdds_path, path.substr(0, 99));
    EXPECT_EQ(grid.hdds_argument_str, longArguments.substr(0, 99));
    EXPECT_EQ(grid.grid_num_of_cells_x, 1000u);
    EXPECT_EQ(grid.grid_num_of_cells_y, 1000u);
    EXPECT_EQ(grid.grid_size_of_cells_x, 1u);
    EXPECT_EQ(grid.grid_size_of_cells_y, 1u);
    EXPECT_EQ(grid.max_interpol_seconds, 5u);
    EXPECT_EQ(grid.max_interpol_meters, 50u);
    EXPECT_EQ(grid.ping_interval_treshold, 2u);
    EXPECT_EQ(grid.best_fit_plane_index, 0u);
    EXPECT_EQ(grid.grid_action, "GRID");
    EXPECT_EQ(grid.comment, "Template of the gridding process of a new echo sounder");
}

} // namespace
