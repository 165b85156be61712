// The EEPROM file: what "y", "yV", "J" and "C" keep over a restart of the simulator.

#include "sim/eepromfile.h"
#include "sim/simsupport.h"
#include "support/disk_full.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

// Each simulator built from these options uses the same file, so a later one starts from what an
// earlier one stored.
SimOptions withEeprom(const QString& path)
{
    SimOptions o = unpacedOptions();
    o.eepromFile = path;
    return o;
}

TEST(Eeprom, SettingsVariablesAndProgramsSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("eeprom.txt");
    {
        SimDriver sim(withEeprom(path));
        sim.send("k2000");
        sim.send("B9");
        EXPECT_EQ(sim.send("y"), "\n>");
        sim.send("V1234");  // changed after the save: lost
        // "m8005" selects the variable that "M" sets to 0x2A and "Mx" names, and "yV" stores the
        // variables, so after the restart "dM" shows "Offset=0000002A".
        sim.send("m8005");
        sim.send("M0000002A");
        sim.send("MxOffset");
        sim.send("yV");
        // Two program texts go into two stores: "J6" keeps the first and "C1" the second. After
        // the restart, "j6" and "c1" load each one back separately.
        sim.download("SO00010001\rEN\r");
        sim.send("J6");
        sim.download("ST\rEN\r");
        sim.send("C1");
    }
    ASSERT_TRUE(QFile::exists(path));
    SimDriver sim(withEeprom(path));
    EXPECT_EQ(sim.reading("dk"), "SK=00002000");
    EXPECT_EQ(sim.reading("dB"), "BF=9");
    EXPECT_EQ(sim.reading("ds"), "SP=00001B17");
    sim.send("m8005");
    EXPECT_EQ(sim.reading("dM").mid(10), "Offset=0000002A");
    sim.send("j6");
    EXPECT_EQ(sim.send("l"), "\nSO00010001\r\nEN\r\n>");
    sim.send("c1");
    EXPECT_EQ(sim.send("l"), "\nST\r\nEN\r\n>");
}

TEST(Eeprom, AutoExecuteRunsProgramZeroAtPowerOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("eeprom.txt");
    {
        SimDriver sim(withEeprom(path));
        // "WT3E8" waits 0x3E8 = 1000 before setting output 2, so output 2 reads as set after
        // advancing 1100 from power-on.
        sim.download("WT3E8\rSO00010002\rEN\r");
        sim.send("J0");
        sim.send("B8");
        sim.send("y");
    }
    SimDriver sim(withEeprom(path));
    EXPECT_TRUE(sim.c.programRunning());
    sim.c.advance(1100);
    EXPECT_EQ(sim.c.outputs(), 2);
}

TEST(Eeprom, SavingWhileMovingIsRefused)
{
    SimDriver sim;
    sim.send("P1000");
    sim.send("g");
    sim.c.advance(50);
    // The refusal reaches the tool as the single reading "moving", and a second "y" while still
    // moving is refused the same way.
    EXPECT_EQ(sim.send("y"), "\n moving\r\n>");
    EXPECT_EQ(toolReading(sim.send("y")), "moving");
}

TEST(Eeprom, UnreadableOrMalformedFilesGiveFactoryContents)
{
    QTemporaryDir dir;
    sim::EepromContents contents;
    // A missing file makes loadEeprom return false and leaves the contents at the factory
    // registers.
    EXPECT_FALSE(sim::loadEeprom(dir.filePath("missing"), contents));
    EXPECT_EQ(contents.registers, sim::defaultRegisters());

    QFile bad(dir.filePath("bad"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Lines with a bad value or no "=" are skipped one by one: the stroke keeps its factory value,
    // the valid speed of 100 is taken, and the load still returns true.
    bad.write("stroke=abc\nspeed=100\nvar.99=x,1\nprogram.12=SO\ngarbage\n");
    bad.close();
    EXPECT_TRUE(sim::loadEeprom(bad.fileName(), contents));
    EXPECT_EQ(contents.registers.stroke, sim::defaultRegisters().stroke);
    EXPECT_EQ(contents.registers.speed, 100);
}

TEST(Eeprom, AFullDiskKeepsTheStoredProgramsAndIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("eeprom.txt");
    {
        SimDriver sim(withEeprom(path));
        sim.download("ST\rEN\r");
        sim.send("J3");
        sim.download("WT1\rEN\r");
        sim.send("J4");
        const QByteArray big = "NO" + QByteArray(3000, 'x') + "\\0\rEN\r";
        // A program of over 3000 characters makes each store write a large file while the DiskFull
        // object is alive.
        sim.download(big);
        kelvanta::testing::DiskFull full(256);
        for (const char* store : {"J5", "y", "yV"})
            EXPECT_EQ(sim.send(store), "\n EEPROM error\r\n>") << store;
    }
    // After the failed stores the file still has content, and programs 3 and 4, stored before the
    // disk filled, load back intact.
    EXPECT_GT(QFile(path).size(), 0);
    SimDriver sim(withEeprom(path));
    sim.send("j3");
    EXPECT_EQ(sim.send("l"), "\nST\r\nEN\r\n>");
    sim.send("j4");
    EXPECT_EQ(sim.send("l"), "\nWT1\r\nEN\r\n>");
}

TEST(Eeprom, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    // The path's folders do not exist, so even the first "y" cannot write and answers with the
    // EEPROM error.
    SimDriver sim(withEeprom(dir.filePath("no/such/folder/eeprom.txt")));
    EXPECT_EQ(sim.send("y"), "\n EEPROM error\r\n>");
}

}  // namespace
