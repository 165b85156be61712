#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "usage: kelvanta-cli COMMAND [options]\n");
    return 2;
}
