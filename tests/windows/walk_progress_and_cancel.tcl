# Run by window_script --hold-walk in the freshly built main window.
# argv: FOLDER. Three Browses of FOLDER: the first completes; during the
# second (held open by --hold-walk) the script waits until the walk's line
# shows counts, prints it and presses Escape through the window's event
# queue, as a key comes; the third completes again. A file is added before
# the second, so that only a walk that ran to its end counts it. After each it prints
# the two labels, the rows and whether a walk still runs.
lassign $argv ::chosen_folder
proc tk_chooseDirectory {args} { return $::chosen_folder }
set tree .table_frame.treeview
proc print_state {what} {
  puts "$what: [.total_file_count_label cget -text] | [.total_size_label cget -text]"
  foreach item [$::tree children {}] {
    puts "$what row: [join [$::tree item $item -values] |]"
  }
}

proc poll_progress {} {
  set line [.total_size_label cget -text]
  if {[regexp {^[1-9][0-9]* folders?, [1-9][0-9]* files?, .* so far\. Esc to cancel$} $line]} {
    puts "during: [.total_file_count_label cget -text] | $line"
    event generate $::tree <KeyPress-Escape> -when tail
  } else {
    after 100 poll_progress
  }
}

.browse_button invoke
update
print_state first

# A new file, which a walk that ran to its end would count.
close [open [file join $::chosen_folder new] w]
after 100 poll_progress
.browse_button invoke
update
print_state cancelled

.browse_button invoke
update
print_state third
