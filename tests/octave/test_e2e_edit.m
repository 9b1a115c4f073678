% End to end with the project's own library: a recording written earlier is
% edited in place, sweeps removed and appended, and read back read-only.

%!test
%! % Sweep 2 is removed and a sweep of a new length appended; the file is
%! % then the recording of sweeps 1, 3 and the new one.
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (file, fx);
%!   h = tolvexan ('cfsOpenFile', file, 1, 0);
%!   assert (h >= 0, 'open returned %d', h);
%!   tolvexan ('cfsRemoveDS', h, 2);
%!   sweep = e2e_section (4, 5001);
%!   e2e_stage (h, sweep);
%!   assert (tolvexan ('cfsAppendDS', h, 0, sweep.flags), 0);
%!   [recorded, ~, op, err] = tolvexan ('cfsFileError');
%!   assert ([recorded, op, err], [0, 0, 0]);
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   fx.sections = [fx.sections([1, 3]), sweep];
%!   e2e_check (file, fx);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect

%!test
%! % Sweeps inserted at the front and appended across a commit; a sweep
%! % assembled and cleared leaves nothing. Section 0 of the opened file
%! % starts with the last sweep's descriptions and values.
%! fx = e2e_fixture ();
%! file = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (file, fx);
%!   h = tolvexan ('cfsOpenFile', file, 1, 0);
%!   assert (h >= 0, 'open returned %d', h);
%!   assert (tolvexan ('cfsGetVarVal', h, 1, 1, 0, 7, 12), 'sweep 3');
%!   out = cell (1, 6);
%!   [out{:}] = tolvexan ('cfsGetDSChan', h, 2, 0);
%!   assert (out{2}, fx.sections(3).n);
%!   front = e2e_section (5, 2000);
%!   e2e_stage (h, front);
%!   assert (tolvexan ('cfsInsertDS', h, 1, front.flags), 0);
%!   assert (tolvexan ('cfsCommitCFSFile', h), 0);
%!   e2e_stage (h, e2e_section (6, 70000));
%!   assert (tolvexan ('cfsClearDS', h), 0);
%!   assert (tolvexan ('cfsGetDSSize', h, 0), 0);
%!   tolvexan ('cfsRemoveDS', h, 4);
%!   last = e2e_section (7, 3);
%!   e2e_stage (h, last);
%!   assert (tolvexan ('cfsAppendDS', h, 0, last.flags), 0);
%!   assert (tolvexan ('cfsCloseFile', h), 0);
%!   fx.sections = [front, fx.sections(1:2), last];
%!   e2e_check (file, fx);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
