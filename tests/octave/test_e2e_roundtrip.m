% End to end with the project's own library: a file written through the
% module is read back whole, edited in place, and read by another process.

%!test
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (file, fx);
%!   e2e_check (file, fx);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect

%!test
%! % Read-only refuses changes; enableWrite 1 edits a section variable and a
%! % flag, and the change is there after reopening, but does not change a
%! % channel's type.
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (file, fx);
%!   h = tolvexan ('cfsOpenFile', file, 0, 0);
%!   tolvexan ('cfsSetVarVal', h, 1, 1, 2, 'not allowed');
%!   [recorded, ~, op, err] = tolvexan ('cfsFileError');
%!   assert ([recorded, op, err], [1, 11, -6]);
%!   assert (tolvexan ('cfsAppendDS', h, 0, 0), -6);
%!   [recorded, ~, op, err] = tolvexan ('cfsFileError');
%!   assert ([recorded, op, err], [1, 28, -6]);
%!   f = tolvexan ('cfsDSFlags', h, 2, 1, 7);
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   e2e_check (file, fx);
%!   h = tolvexan ('cfsOpenFile', file, 1, 0);
%!   tolvexan ('cfsSetVarVal', h, 1, 1, 2, 'edited');
%!   f = tolvexan ('cfsDSFlags', h, 2, 1, 5);
%!   % Stored samples keep their meaning: a channel's type stays while
%!   % sections hold samples.
%!   ch = fx.chan(1);
%!   [~, ~, ~, ~] = tolvexan ('cfsFileError');
%!   tolvexan ('cfsSetFileChan', h, 0, ch.name, ch.yUnits, ch.xUnits, 3, ch.kind, ...
%!             ch.spacing, ch.other);
%!   [recorded, ~, op, err] = tolvexan ('cfsFileError');
%!   assert ([recorded, op, err], [1, 3, -6]);
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   e2e_check (file, fx, true);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect

%!test
%! % A file written by one Octave process reads back identically in another.
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! here = fullfile (getenv ('TOLVEXAN_SOURCE'), 'tests', 'octave');
%! build = getenv ('TOLVEXAN_BUILD');
%! unwind_protect
%!   script = sprintf ("addpath('%s', '%s'); e2e_write('%s', e2e_fixture()); disp('written')", ...
%!                     build, here, file);
%!   [status, out] = system (sprintf ('octave-cli --no-gui --norc --no-history -q --eval "%s" 2>&1', script));
%!   assert (status == 0, out);
%!   assert (! isempty (strfind (out, 'written')), out);
%!   e2e_check (file, fx);
%! unwind_protect_cleanup
%!   if (exist (file, 'file'))
%!     delete (file);
%!   end
%! end_unwind_protect

%!test
%! % A read that runs past a channel's end: the elements that exist come
%! % back, the rest of the column is 0, and one warning says how many exist.
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (file, fx);
%!   h = tolvexan ('cfsOpenFile', file, 0, 0);
%!   [value, warnings] = data_read ('cfsGetChanData', h, 2, 1, 995, 10, 5);
%!   data_same (warnings, {'cfsGetChanData: only 5 of the 10 requested elements exist'}, 'short');
%!   data_same (value, [fx.sections(1).data{3}(996:1000)'; zeros(5, 1)], 'short');
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
