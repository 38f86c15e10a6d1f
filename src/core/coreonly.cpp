// Compiled into selvin-core: fails the build the moment anything drags QtGui or QtWidgets in.
#if defined(QT_GUI_LIB) || defined(QT_WIDGETS_LIB)
#error "selvin-core must depend on QtCore and SQLite only"
#endif
