#include "livewindow.h"

void LiveWindow::update()
{
    if (m_placing) {
        m_again = true;
        return;
    }
    m_placing = true;
    for (int pass = 0; pass < kPasses; ++pass) {
        m_again = false;
        Q_EMIT place();
        if (!m_again)
            break;
    }
    m_placing = false;
}
