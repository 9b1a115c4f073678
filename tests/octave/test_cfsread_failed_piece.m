% Against the recording double: a piece of samples that the library fails,
% which the module only warns about, makes cfsread fail, with the file
% closed, whatever the script's warning settings; so does a read that
% delivers fewer samples than described, and a channel of a type that the
% commands do not read; a refusal that the library records while the
% description is read is an error too.

%!function script_one_channel (points)
%!  % A file of one int16 channel of `points` elements in one section.
%!  cfsrecorder ('reset');
%!  cfsrecorder ('out', 15, {1, 1, 0, 1});
%!  cfsrecorder ('out', 14, {'10:00:00', '01/02/03', 'double'});
%!  cfsrecorder ('out', 16, {2, 2, 'tolvexan', 'Written from Matlab'});
%!  cfsrecorder ('out', 18, {'v', 'mV', 's', 2, 0, 2, 0});
%!  cfsrecorder ('out', 19, {0, points, 1, 0, 1, 0});
%!  cfsrecorder ('result', 21, 2 * points);
%!  cfsrecorder ('pattern', 2);
%!endfunction

%!test
%! for quiet = [false true]
%!   script_one_channel (70000);
%!   % The middle of three pieces fails.
%!   cfsrecorder ('result', 20, [32767 0 4466]);
%!   state = warning ();
%!   if (quiet)
%!     warning ('off', 'all');
%!   end
%!   inside = warning ();
%!   err = [];
%!   try
%!     evalc ('cfsread (''x.cfs'')');
%!   catch err
%!   end
%!   after = warning ();
%!   warning (state);
%!   assert (! isempty (err), 'no error');
%!   assert_same (err.identifier, 'tolvexan:read', 'identifier');
%!   assert_same (err.message, ['cannot read channel 0 of ''x.cfs'': ' ...
%!                              'the library refused a piece of its samples'], 'message');
%!   assert (isequal (after, inside), 'warning states not restored');
%!   c = calls_of ();
%!   assert (sum ([c.ordinal] == 20) == 3 && c(end).ordinal == 12, 'file not closed last');
%! end

%!test
%! % A failed piece followed by a short one (whose warning comes last), and
%! % a short piece alone: either way samples are missing, and cfsread fails.
%! cases = {
%!   [32767 0 100],     'the library delivered fewer of its samples than the file describes'
%!   [32767 32767 100], 'the library delivered fewer of its samples than the file describes'
%!   [32767 0 4466],    'the library refused a piece of its samples'
%! };
%! for i = 1:rows (cases)
%!   [pieces, why] = cases{i, :};
%!   script_one_channel (70000);
%!   cfsrecorder ('result', 20, pieces);
%!   err = [];
%!   try
%!     evalc ('cfsread (''x.cfs'')');
%!   catch err
%!   end
%!   label = sprintf ('case %d', i);
%!   assert (! isempty (err), [label ': no error']);
%!   assert_same (err.identifier, 'tolvexan:read', label);
%!   assert_same (err.message, ['cannot read channel 0 of ''x.cfs'': ' why], label);
%!   c = calls_of ();
%!   assert (c(end).ordinal == 12, [label ': file not closed last']);
%! end

%!test
%! % The same file read whole, then a recorded refusal (operation 19, -8).
%! script_one_channel (5);
%! d = cfsread ('x.cfs');
%! assert (isequal (d.sections.data{1}, (0:4)') && isequal (d.sections.time{1}, 0:4));
%! script_one_channel (5);
%! cfsrecorder ('result', 25, [0 1]);
%! cfsrecorder ('out', 25, {0, 19, -8});
%! err = [];
%! try
%!   cfsinfo ('x.cfs');
%! catch err
%! end
%! assert (! isempty (err));
%! assert_same (err.message, 'cannot read ''x.cfs'': no such data section (-8)', 'message');
%! c = calls_of ();
%! assert (c(end).ordinal == 12, 'file not closed');

%!test
%! % A channel of a type that the commands do not read (code 1, from a file
%! % written elsewhere): cfsinfo describes it, cfsread refuses it before any
%! % read of samples, with the file closed.
%! for raw = [false true]
%!   script_one_channel (5);
%!   cfsrecorder ('out', 18, {'v', 'mV', 's', 1, 0, 1, 0});
%!   info = cfsinfo ('x.cfs');
%!   assert (info.channels.dataType == 1 && isempty (info.channels.className));
%!   err = [];
%!   try
%!     cfsread ('x.cfs', 'raw', raw);
%!   catch err
%!   end
%!   assert (! isempty (err), 'no error');
%!   assert_same (err.message, ['cannot read channel 0 of ''x.cfs'': its data type code 1 ' ...
%!                              'is not one of the sample types (2 to 6)'], 'message');
%!   c = calls_of ();
%!   assert (! any ([c.ordinal] == 20) && c(end).ordinal == 12, 'read, or not closed');
%! end
