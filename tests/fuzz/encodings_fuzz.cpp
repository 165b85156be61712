// The number and bit-text encodings, on any text and any number.
#include "fuzzsupport.h"
#include "link/encodings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace kelvanta;
using namespace kelvanta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double read = GetDec(text);
    BinToDec(text);
    GetHex(read);
    double value = 0;
    if (size >= sizeof value)
        std::memcpy(&value, data, sizeof value);
    for (double v : {value, read, std::trunc(value), value / 1000.0}) {
        const QString hex = GetHex(v);
        get2digitshex(v);
        const QString four = get4digitshex(v);
        const QString eight = get8digitshex(v);
        // Exactly the width, or the one-character failure text for a number out of range.
        FUZZ_REQUIRE(four.size() == 4 || four == QLatin1String("0"), four.toLatin1());
        FUZZ_REQUIRE(eight.size() == 8 || eight == QLatin1String("0"), eight.toLatin1());
        FUZZ_REQUIRE(Get4Binary(v).size() >= 4, QByteArray("Get4Binary"));
        Get8Binary(v);
        const QString bits = Get16Binary(v);
        BinToDec(bits);
        GetInteger(v);
        roundHalfEven(v);
        GetHex(static_cast<qint32>(v == v && std::fabs(v) < 2e9 ? v : 0));
        // Whole numbers of 32 bits read back from their hex text.
        if (v == std::trunc(v) && v >= 0 && v < 16777216.0)
            FUZZ_REQUIRE(GetDec(hex) == static_cast<float>(v), hex.toLatin1());
    }
    return 0;
}
