import Corvanta.Kit
import QtQuick

// The background of the application's windows: the mesh gradient in the
// current appearance.
MeshBackground {
    dark: Theme.dark
}
