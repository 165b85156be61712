// The controller's replies, byte for byte, and the character positions the tool reads.

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

struct LiteralCase {
    const char* command;
    QByteArray expected;
};

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

// "dk" -> "dk", " dk" -> "_dk": test names of letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<LiteralCase>& info)
{
    std::string name;
    for (const char* p = info.param.command; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

class PowerOnReplies : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(PowerOnReplies, AreByteExact)
{
    SimDriver sim;
    EXPECT_EQ(sim.send(GetParam().command), GetParam().expected) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(
    Literal, PowerOnReplies,
    ::testing::Values(
        LiteralCase{"dk", "\n SK=00001B17\r\n>"},
        LiteralCase{"dz", "\n Kelvanta Ver 2.222\r\n>"},
        LiteralCase{"dx", "\n PS=0\r\n>"},
        LiteralCase{"dR", "\n SR=0003\r\n>"},
        LiteralCase{"di", "\n IP=007F   OP=0010   VO=0000\r\n>"},
        LiteralCase{"p", "\n CP=00000000   AP=00000000\r\n>"},
        LiteralCase{"t", "\n TA=0064   TM=0000   TD=0064   TO=07D0   TE=0032\r\n>"},
        LiteralCase{"dm", "\n RL=00000000   FL=00001B17   SW=00010EE7   SE=362E   LE=0000\r\n>"},
        LiteralCase{"dQ", "\n FH=0000000000000000   PN=0000000000000000\r\n>"},
        LiteralCase{"df", "\n BC=0000003D\r\n>"},
        LiteralCase{"de", "\n PE=00000000\r\n>"},
        LiteralCase{"dP", "\nKP=0064\r\n>"},
        LiteralCase{"dI", "\nKI=000A\r\n>"},
        LiteralCase{"dV", "\nKV=0005\r\n>"},
        LiteralCase{"dt", "\nKt=0050\r\n>"},
        LiteralCase{"dO", "\n OR=0\r\n>"},
        LiteralCase{"db", "\n BR=0\r\n>"},
        LiteralCase{"dD", "\n VL=0\r\n>"},
        LiteralCase{"ds", "\n SP=00001B17\r\n>"},
        LiteralCase{"ta", "\n TA=0064\r\n>"},
        LiteralCase{"td", "\n TD=0064\r\n>"},
        LiteralCase{"dB", "\n BF=0\r\n>"},
        LiteralCase{"dh", "\n HT=0036\r\n>"},
        LiteralCase{"dw", "\n IB=0007\r\n>"},
        LiteralCase{"dE", "\n ME=0032\r\n>"},
        LiteralCase{"dU", "\n UN=0\r\n>"},
        LiteralCase{"c", "\n PW=0000\r\n>"},
        LiteralCase{"dq", "\n DQ=0020\r\n>"},
        LiteralCase{"dr", "\n DA=00000\r\n>"},
        LiteralCase{"dM", "\n VA=8000   Dist1=00000000\r\n>"},
        LiteralCase{"l", "\nEN\r\n>"},
        LiteralCase{"s", "\n>"},
        LiteralCase{" dk", "\n SK=00001B17\r\n>"},  // the terminal window's leading blank
        LiteralCase{"y", "\n>"},                    // saved: nothing but the prompt
        LiteralCase{"zz", "\n ?\r\n>"},
        LiteralCase{"cs", ""}),                     // nothing answered: nobody reads it
    caseName);

TEST(Replies, ToolReadsFieldsAtTheirPositions)
{
    SimDriver sim;
    sim.c.setInput(1, true);
    sim.c.setInput(3, true);
    sim.send("n5");

    // Inputs at 4, outputs at 14, valves at 24; the two-field part is 17 characters.
    const QString di = sim.reading("di");
    EXPECT_EQ(di.left(17), "IP=007A   OP=0015");
    EXPECT_EQ(hexAt(di, 4, 4), 0x7A);
    EXPECT_EQ(hexAt(di, 14, 4) & 0x0F, 5);
    EXPECT_TRUE(di.size() > 17);

    // "t": exactly 47 characters, times at 4, 24 and 34.
    sim.send("TA96");
    sim.send("TDC8");
    sim.send("TO3E8");
    const QString t = sim.reading("t");
    ASSERT_EQ(t.size(), 47);
    EXPECT_EQ(hexAt(t, 4, 4), 150);
    EXPECT_EQ(hexAt(t, 24, 4), 200);
    EXPECT_EQ(hexAt(t, 34, 4), 1000);

    // "dD": the last character is the valves digit.
    sim.send("D1");
    EXPECT_EQ(sim.reading("dD").right(1), "1");

    // "p": commanded at 4, actual from 18, matching CP=*AP=????????.
    const QString p = sim.reading("p");
    EXPECT_TRUE(p.startsWith("CP="));
    EXPECT_EQ(p.mid(14, 3), "AP=");
    EXPECT_EQ(p.size(), 25);

    // "dM": the name from the 11th character, "=", the value in hexadecimal.
    sim.send("m800C");
    sim.send("M0000000A");
    EXPECT_EQ(sim.reading("dM").mid(10), "Count1=0000000A");

    // Gains: "KP=" and the number from 4 (as the tool reads them, with the line end).
    EXPECT_EQ(sim.reading("dP"), "KP=0064\r\n");
    EXPECT_EQ(sim.reading("dt").left(3), "Kt=");
}

TEST(Replies, LimitsReplyCarriesEveryFieldWhereItIsRead)
{
    SimDriver sim;
    sim.send("aFFFFFD4A");
    sim.send("A1451");
    sim.send("v1B17");
    sim.send("w3E8");
    sim.send("L1");
    const QString dm = sim.reading("dm");
    EXPECT_EQ(hexAt(dm, 4, 8), -694);
    EXPECT_EQ(hexAt(dm, 18, 8), 0x1451);
    ASSERT_TRUE(dm.contains("SW"));
    EXPECT_EQ(hexAt(dm, 32, 8), 0x1B17);
    EXPECT_EQ(hexAt(dm, 46, 4), 0x3E8);
    EXPECT_EQ(hexAt(dm, 56, 4), 1);
}

TEST(Replies, SettingsWrittenAreReadBack)
{
    SimDriver sim;
    for (const char* write : {"k2000", "O1", "o1", "V00001000", "H20", "W9", "K50", "I4", "Y3", "G40", "i64", "B9",
                              "CO4D2", "U1"})
        EXPECT_EQ(sim.send(write), "\n>") << write;
    EXPECT_EQ(sim.reading("dk"), "SK=00002000");
    EXPECT_EQ(sim.reading("dO"), "OR=1");
    EXPECT_EQ(sim.reading("db"), "BR=1");
    EXPECT_EQ(sim.reading("ds"), "SP=00001000");
    EXPECT_EQ(sim.reading("dh"), "HT=0020");
    EXPECT_EQ(sim.reading("dw"), "IB=0009");
    EXPECT_EQ(sim.reading("dP"), "KP=0050\r\n");
    EXPECT_EQ(sim.reading("dI"), "KI=0004\r\n");
    EXPECT_EQ(sim.reading("dV"), "KV=0003\r\n");
    EXPECT_EQ(sim.reading("dt"), "Kt=0040\r\n");
    EXPECT_EQ(sim.reading("dE"), "ME=0064");
    EXPECT_EQ(sim.reading("dB"), "BF=9");  // read as a decimal number
    EXPECT_EQ(hexAt(sim.reading("c"), 4, 4), 1234);
    EXPECT_EQ(sim.reading("dU"), "UN=1");
    // A value that is not hexadecimal changes nothing.
    EXPECT_EQ(sim.send("kXYZ"), "\n ?\r\n>");
    EXPECT_EQ(sim.reading("dk"), "SK=00002000");
}

// Both readings of the identity: the support test (major at "Ver" + 4, two minor digits at
// + 6) and the version number (major at the first "1." or "2.", minor from three characters
// three places after it).
TEST(Replies, IdentityGivesTheSameVersionToBothReadings)
{
    SimDriver sim;
    const QString id = sim.reading("dz").trimmed();
    ASSERT_TRUE(id.startsWith("Kelvanta"));
    const int p = id.indexOf("Ver");
    ASSERT_GE(p, 0);
    auto leadingNumber = [](const QString& s) {
        int i = 0;
        while (i < s.size() && s[i].isDigit())
            ++i;
        return s.left(i).toInt();
    };
    const int supportMajor = leadingNumber(id.mid(p + 4, 1));
    const int supportMinor = leadingNumber(id.mid(p + 6, 2));
    int a = id.indexOf("1.");
    if (a < 0)
        a = id.indexOf("2.");
    ASSERT_GE(a, 0);
    const int versionMajor = leadingNumber(id.mid(a, 1));
    const int versionMinor = leadingNumber(id.mid(a + 3, 3));
    EXPECT_EQ(supportMajor, versionMajor);
    EXPECT_EQ(supportMinor, versionMinor);
    EXPECT_EQ(versionMajor, 2);
    EXPECT_EQ(versionMinor, 22);
}

TEST(Replies, FaultHistoryKeepsCodesWithProgramDigitsTwentyTwoFurther)
{
    SimDriver sim;
    sim.c.device().state.addFault(u'3', u'4');
    sim.c.device().state.addFault(u'2', u'7');
    const QString dQ = sim.reading("dQ");
    EXPECT_EQ(dQ, "FH=0000000000000032   PN=0000000000000047");
    EXPECT_EQ(dQ[18], u'2');      // most recent, character 19
    EXPECT_EQ(dQ[18 + 22], u'7');  // its program digit
    EXPECT_EQ(sim.send("eQ"), "\n>");
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000000");
}

}  // namespace
