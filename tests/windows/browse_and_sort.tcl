# Run by window_script in the freshly built main window. argv: FOLDER.
# Presses "Browse Folder" with the chooser answering FOLDER, prints the two
# total labels and the rows, then clicks each heading twice and prints the
# rows after every click. Cells are separated by "|".
lassign $argv ::chosen_folder
proc tk_chooseDirectory {args} { return $::chosen_folder }

set tree .table_frame.treeview
proc print_rows {} {
  foreach item [$::tree children {}] {
    puts [join [$::tree item $item -values] |]
  }
}

.browse_button invoke
# Input stays off until the event loop is idle after the scan, as it is
# before a person's next click.
update idletasks
puts [.total_file_count_label cget -text]
puts [.total_size_label cget -text]
puts "after browse:"
print_rows
foreach column {Folder {File Count} {Total Size}} {
  foreach click {1 2} {
    uplevel #0 [$tree heading $column -command]
    puts "$column, click $click:"
    print_rows
  }
}
