#pragma once
// The tool's pictures: the 27 line pictures shared by the grid, the palette and the printed
// listing, the toolbar pictures by key, and the status-bar icons.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelvanta {

constexpr int LinePictureCount = 27;

// The picture of a line by its image number (1 blank .. 27); numbers outside give the
// "unknown" picture.
QIcon linePicture(int index);
QPixmap linePixmap(int index, int size);
// The file name (without folder) of a line picture, for tests and the resource list.
QString linePictureName(int index);

// A toolbar picture by key ("new", "open", ..., "help", "graphcopy").
QIcon toolbarPicture(const QString& key);
// Status-bar icon 1 (none) to 4 (error).
QPixmap statusPixmap(int index, int size);
QIcon applicationIcon();

}  // namespace kelvanta
