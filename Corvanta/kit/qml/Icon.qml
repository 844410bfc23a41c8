import Corvanta.Kit

// One icon by name ("sparkle", "doc.text", a Lucide name such as "book-open"),
// tinted (the theme's text colour unless told), drawn at `size` pixels.
// `weight` thickens the strokes the way a heavier font weight would.
// Decorative: it is not in the accessibility tree; the control that carries it
// has the name.
IconGlyph {
    color: Theme.textPrimary
}
