% The dispatcher: every row of the command table, names that match nothing,
% and calls that carry no command name.

%!test
%! % Each rule refuses one output fewer and one more, with its own message and
%! % strength, before the handler or the library is reached. A handle input
%! % is given so that a handler that did run would call the library.
%! t = dispatch_table ();
%! assert (rows (t), 27);
%! for i = 1:rows (t)
%!   [name, need, msg, strength] = t{i,1:4};
%!   if (need < 0)
%!     continue;
%!   end
%!   for nout = unique ([max(need - 1, 0), need + 1, 0])
%!     if (nout == need)
%!       continue;
%!     end
%!     cfsrecorder ('reset');
%!     r = run_cmd (nout, name, 1, 2, 3, 4, 5, 6, 7, 8, 9);
%!     label = sprintf ('%s with %d outputs', name, nout);
%!     if (strcmp (strength, 'error'))
%!       assert (ends_with (r.error, msg), label);
%!       assert (isempty (r.warning), label);
%!     else
%!       assert (isempty (r.error), label);
%!       assert_same (r.warning, msg, label);
%!     end
%!     assert (r.made <= 0, label);
%!     assert_same (cfsrecorder ('count'), 0, label);
%!   end
%! end

%!test
%! % With the required output count (and, for rows without a rule, with none
%! % or one) the row's own handler runs: called without arguments of its own,
%! % it answers with its own input-count message at its own strength, and
%! % nothing reaches the library.
%! t = dispatch_table ();
%! for i = 1:rows (t)
%!   [name, need, ~, ~, strength, msg] = t{i,:};
%!   for nout = unique ([max(need, 0), max(need, 1)])
%!     cfsrecorder ('reset');
%!     r = run_cmd (nout, name);
%!     label = sprintf ('%s with %d outputs', name, nout);
%!     switch (strength)
%!       case 'error'
%!         assert (ends_with (r.error, msg), label);
%!         assert (isempty (r.warning), label);
%!       case 'warning'
%!         assert (isempty (r.error), label);
%!         assert_same (r.warning, msg, label);
%!       case 'printed'
%!         assert_same (r.printed, msg, label);
%!         assert (isempty (r.error) && isempty (r.warning), label);
%!       case 'call'
%!         assert (isempty (r.error) && isempty (r.warning), label);
%!         assert_same ([cfsrecorder('log').ordinal], str2double (msg), label);
%!         assert_same (r.made, nout, label);
%!         continue;
%!     end
%!     assert (r.made <= 0, label);
%!     assert_same (cfsrecorder ('count'), 0, label);
%!   end
%! end

%!test
%! % Names are compared exactly, in full: other case, a trailing blank, a
%! % prefix, an abbreviation. The line names what was passed.
%! for name = {'cfsopenfile', 'cfsOpenFile ', 'cfsOpen', 'CFSCLOSEFILE', ' cfsCloseFile', ''}
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, name{1}, 'x', 0, 0);
%!   assert (r.printed, sprintf ("Error: Unknown CFS command: %s!!!\n\n", name{1}));
%!   assert (isempty (r.error) && isempty (r.warning));
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % An unknown name asked for an output prints its line and makes none.
%! r = run_cmd (1, 'cfsNoSuchCommand');
%! assert (r.printed, "Error: Unknown CFS command: cfsNoSuchCommand!!!\n\n");
%! assert (r.made, -1);

%!test
%! % A name of 100 characters is cut to 79; even a valid name in front does
%! % not make it match.
%! long = ['cfsCloseFile', repmat('x', 1, 88)];
%! r = run_cmd (1, long, 1);
%! assert (r.printed, sprintf ("Error: Unknown CFS command: %s!!!\n\n", long(1:79)));
%! assert (numel (long), 100);

%!test
%! % A zero inside the name makes it no command, even when the part before
%! % the zero is one; the line shows each zero as \0.
%! cases = {
%!   ['cfsDSFlagValue' char(0) 'zz'],  'cfsDSFlagValue\0zz'
%!   ['cfsDSFlagValue' char(0)],       'cfsDSFlagValue\0'
%!   [char(0) 'cfsDSFlagValue'],       '\0cfsDSFlagValue'
%!   char([0 0]),                      '\0\0'
%! };
%! for i = 1:rows (cases)
%!   [name, shown] = cases{i,:};
%!   cfsrecorder ('reset');
%!   r = run_cmd (1, name, 3);
%!   assert (strcmp (r.printed, ["Error: Unknown CFS command: " shown "!!!\n\n"]), sprintf ('case %d: %s', i, r.printed));
%!   assert (isempty (r.error) && isempty (r.warning) && r.made == -1);
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % No inputs, or an input 0 that is not a character row: a usage line that
%! % lists the commands, no error and nothing else.
%! t = dispatch_table ();
%! for args = {{}, {42}, {{'cfsCloseFile'}}, {['cfsCloseFile'; 'cfsCloseFile']}, {struct()}}
%!   cfsrecorder ('reset');
%!   r = run_cmd (0, args{1}{:});
%!   assert (isempty (r.error));
%!   assert (strncmp (r.printed, 'Usage: tolvexan(command, ...)', 29));
%!   for i = 1:rows (t)
%!     assert (! isempty (strfind (r.printed, t{i,1})), t{i,1});
%!   end
%!   assert (cfsrecorder ('count'), 0);
%! end

%!test
%! % The handler receives the input count with the command name in it: one
%! % handle reaches cfsCloseFile's "at least 2" rule and is passed on.
%! cfsrecorder ('reset');
%! cfsrecorder ('result', 12, -1);
%! r = run_cmd (1, 'cfsCloseFile', 5);
%! assert (r.outputs{1}, -1);
%! c = calls_of (12);
%! assert (numel (c), 1);
%! assert (c.args, 5);

%!test
%! % A statement call of cfsCloseFile warns and leaves the file open.
%! cfsrecorder ('reset');
%! r = run_cmd (0, 'cfsCloseFile', 1);
%! assert (r.warning, 'cfsCloseFile: one output argument is required!');
%! assert (cfsrecorder ('count'), 0);
