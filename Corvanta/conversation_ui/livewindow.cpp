#include "livewindow.h"

void LiveWindow::update()
{
    m_placing.run([this] { Q_EMIT place(); });
}
