import Corvanta.Kit
import QtQuick

// The decorative glow and wave lines behind the root view. It never takes
// clicks; everything above it receives them.
WavePattern {
    dark: Theme.dark
    enabled: false
    Accessible.ignored: true
}
