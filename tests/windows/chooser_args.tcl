# Run by window_script in the freshly built main window. Presses "Browse
# Folder" with a chooser that is cancelled, and prints the options the
# chooser was opened with, one a line.
proc tk_chooseDirectory {args} {
  set ::chooser_args $args
  return ""
}
.browse_button invoke
foreach option $::chooser_args { puts $option }
