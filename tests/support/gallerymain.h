#pragma once

// The main() of a test program that also holds gallery slots: slots whose name
// starts with "gallery" only render a screen to a PNG for a person to look at,
// and check nothing. Under CTest (no slot named on the command line) the program
// runs every other slot; with CORVANTA_GALLERY=1 it runs them all, the gallery
// slots included (one may need the state the slots before it left).
// `cmake --build build --target gallery` does that for every such program.
//
// `-except <name|name|...>` (a function, or function:data-tag, which leaves out
// the whole function) runs every slot it would run but those: the part of a
// program split into CTest parts that takes whatever the other parts do not
// name (corvanta_add_test_parts' "*").
//
//     CORVANTA_TEST_MAIN_WITH_GALLERY(ChatViewTest)

#include <QGuiApplication>
#include <QMetaMethod>
#include <QStringList>
#include <QTest>

namespace testing {

inline bool isGallerySlot(const QMetaMethod &method)
{
    const QByteArray name = method.name();
    return method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
           method.parameterCount() == 0 && name.startsWith("gallery") && !name.endsWith("_data");
}

// The arguments to hand QTest::qExec: as given, plus the slots to run when the
// command line names none.
inline QStringList galleryAwareArguments(const QObject &test, int argc, char **argv)
{
    const QMetaObject *meta = test.metaObject();
    QStringList args;
    QStringList except;
    bool excepting = false;
    bool namesASlot = false;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && arg == u"-except" && i + 1 < argc) {
            excepting = true;
            for (const QString &name : QString::fromLocal8Bit(argv[++i]).split(u'|', Qt::SkipEmptyParts))
                except << name.section(u':', 0, 0);
            continue;
        }
        args << arg;
        if (i > 0 && !arg.startsWith(u'-') &&
            meta->indexOfMethod((arg.section(u':', 0, 0) + QStringLiteral("()")).toLatin1()) >= 0)
            namesASlot = true;
    }
    const bool gallery = qEnvironmentVariable("CORVANTA_GALLERY") == u"1";
    if (namesASlot || (gallery && !excepting))
        return args;
    bool added = false;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || method.name().endsWith("_data"))
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (name == u"initTestCase" || name == u"cleanupTestCase" || name == u"init" || name == u"cleanup")
            continue;
        if ((gallery || !isGallerySlot(method)) && !except.contains(name)) {
            args << name;
            added = true;
        }
    }
    // Named no slot, Qt Test would run them all.
    if (excepting && !added)
        qFatal("-except leaves no test function to run");
    return args;
}

}  // namespace testing

#define CORVANTA_TEST_MAIN_WITH_GALLERY(TestObject)                               \
    int main(int argc, char *argv[])                                              \
    {                                                                             \
        QTest::Internal::callInitMain<TestObject>();                              \
        QGuiApplication app(argc, argv);                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, testing::galleryAwareArguments(tc, argc, argv)); \
    }
