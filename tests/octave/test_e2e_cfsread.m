% cfsinfo and cfsread against the project's library: every field of the
% description (class, size and value), the samples in physical units with
% their time axis, the options, partial ranges at the edges, and every
% error path, each leaving the file closed.

%!shared f, fx
%! fx = e2e_fixture ();
%! f = [tempname() '.cfs'];
%! e2e_write (f, fx);

%!test
%! info = cfsinfo (f);
%! assert (fieldnames (info)', {'file', 'comment', 'date', 'time', 'created', 'writer', ...
%!                              'channels', 'fileVars', 'sectionVars', 'sections'});
%! assert_same (info.file, f, 'file');
%! assert_same (info.comment, fx.comment, 'comment');
%! assert (ischar (info.date) && ! isempty (regexp (info.date, '^\d\d/\d\d/\d\d$', 'once')));
%! assert (ischar (info.time) && ! isempty (regexp (info.time, '^\d\d:\d\d:\d\d$', 'once')));
%! assert (isa (info.created, 'double') && isscalar (info.created));
%! assert (abs (info.created - now ()) < 1 / 24, 'created is the local time of writing');
%! assert_same (info.writer, struct ('description', 'Written from Matlab', 'units', 'tolvexan', ...
%!                                   'value', 1600), 'writer');
%! ch = fx.chan;
%! expected = struct ('number', {0, 1, 2}, 'name', {ch.name}, 'yUnits', {ch.yUnits}, ...
%!                    'xUnits', {ch.xUnits}, 'dataType', {ch.type}, ...
%!                    'className', {'int16', 'uint16', 'single'}, 'dataKind', {ch.kind}, ...
%!                    'spacing', {ch.spacing}, 'other', {ch.other});
%! assert_same (info.channels, expected, 'channels');
%! v = fx.fileVars;
%! assert_same (info.fileVars, struct ('description', {v.desc}, 'units', {v.units}, ...
%!                                     'type', {v.type}, 'size', {v.size}, 'value', {v.value}), ...
%!              'fileVars');
%! v = fx.dsVars;
%! assert_same (info.sectionVars, struct ('description', {v.desc}, 'units', {v.units}, ...
%!                                        'type', {v.type}, 'size', {v.size}), 'sectionVars');
%! assert (isequal (size (info.sections), [1 3]));
%! for s = 1:3
%!   sec = fx.sections(s);
%!   got = info.sections(s);
%!   assert (isequal (fieldnames (got)', {'number', 'flags', 'flagNumbers', 'bytes', 'vars', 'channels'}));
%!   assert_same ({got.number, got.flags, got.bytes}, {s, sec.flags, 8 * sec.n}, sprintf ('section %d', s));
%!   assert_same (got.flagNumbers, find (bitget (sec.flags, 1:16)) - 1, 'flagNumbers');
%!   assert_same (got.vars, sec.vars, 'section variables');
%!   sc = double (single (sec.scale));
%!   want = struct ('points', sec.n, 'yScale', num2cell (sc(1, :)), 'yOffset', num2cell (sc(2, :)), ...
%!                  'xScale', num2cell (sc(3, :)), 'xOffset', num2cell (sc(4, :)), ...
%!                  'startOffset', num2cell (sec.start));
%!   assert_same (got.channels, want, sprintf ('channels of section %d', s));
%! end

%!test
%! % Samples in physical units as columns, time as rows, raw values in
%! % their own class; the description is the one cfsinfo gives.
%! info = cfsinfo (f);
%! d = cfsread (f);
%! e = cfsread (f, 'raw', true);
%! assert_same (rmfield (d, {'raw'}), setfield (info, 'sections', d.sections), 'description');
%! assert (d.raw == false && e.raw == true);
%! classes = {'int16', 'uint16', 'single'};
%! for s = 1:3
%!   sec = fx.sections(s);
%!   sc = double (single (sec.scale));
%!   for c = 1:3
%!     label = sprintf ('section %d channel %d', s, c - 1);
%!     x = d.sections(s).data{c};
%!     assert (isa (x, 'double') && isequal (size (x), [sec.n 1]), label);
%!     assert (isequal (x, sec.data{c}(:) * sc(1, c) + sc(2, c)), label);
%!     t = d.sections(s).time{c};
%!     assert (isa (t, 'double') && isequal (size (t), [1 sec.n]), label);
%!     assert (isequal (t, sc(4, c) + (0:sec.n - 1) * sc(3, c)), label);
%!     r = e.sections(s).data{c};
%!     assert (isa (r, classes{c}) && isequal (size (r), [sec.n 1]), label);
%!     assert (isequal (double (r), sec.data{c}(:)), label);
%!     assert (isequal (e.sections(s).time{c}, t), label);
%!   end
%! end

%!test
%! % Sections and channels by number or name, in the order asked, each entry
%! % saying which it is; empty choices give empty arrays.
%! cases = {
%!   {'sections', [3 1]},                                   [3 1],   [0 1 2]
%!   {'channels', 2},                                       [1 2 3], 2
%!   {'channels', {'Temperature', 'Voltage'}, 'sections', 2}, 2,     [2 0]
%!   {'CHANNELS', 'Counter', 'Sections', [2 2]},            [2 2],   1
%!   {'sections', []},                                      zeros(1, 0), [0 1 2]
%!   {'channels', []},                                      [1 2 3], zeros(1, 0)
%! };
%! full = cfsread (f);
%! for i = 1:rows (cases)
%!   [args, secs, chans] = cases{i, :};
%!   d = cfsread (f, args{:});
%!   label = sprintf ('case %d', i);
%!   assert_same (reshape ([d.sections.number], 1, []), secs, label);
%!   assert_same (reshape ([d.channels.number], 1, []), chans, label);
%!   assert (isequal (size (d.sections), [1 numel(secs)]), label);
%!   assert (isequal (d.channels, full.channels(chans + 1)), label);
%!   for j = 1:numel (secs)
%!     s = secs(j);
%!     assert (isequal (d.sections(j).channels, full.sections(s).channels(chans + 1)), label);
%!     assert (isequal (d.sections(j).data, full.sections(s).data(chans + 1)), label);
%!     assert (isequal (d.sections(j).time, full.sections(s).time(chans + 1)), label);
%!     assert (isequal (d.sections(j).vars, full.sections(s).vars), label);
%!   end
%! end

%!test
%! % Ranges in x units at the edges of section 3 (37 points; channels 0
%! % and 1 step by the single nearest 1e-4 from 0): only the elements
%! % inside are read.
%! full = cfsread (f, 'sections', 3);
%! x = full.sections(1).time{1};
%! cases = {
%!   [-1, -0.5],            zeros(1, 0)
%!   [x(6), x(6)],          5
%!   [x(37), x(37)],        36
%!   [x(31), 100],          30:36
%!   [1, 2],                zeros(1, 0)
%!   [x(5) + 1e-9, x(8)],   5:7
%!   [-Inf, Inf],           0:36
%!   [x(3), x(2)],          zeros(1, 0)
%! };
%! for i = 1:rows (cases)
%!   [range, want] = cases{i, :};
%!   label = sprintf ('range case %d', i);
%!   for raw = [false true]
%!     d = cfsread (f, 'sections', 3, 'range', range, 'raw', raw);
%!     e = cfsread (f, 'sections', 3, 'raw', raw);
%!     for c = 1:2
%!       got = d.sections(1).data{c};
%!       all = e.sections(1).data{c};
%!       assert (isa (got, class (all)) && isequal (size (got), [numel(want) 1]), label);
%!       assert (isequal (got, all(want + 1)), label);
%!       t = d.sections(1).time{c};
%!       assert (isequal (size (t), [1 numel(want)]) && isequal (t, e.sections(1).time{c}(want + 1)), label);
%!       assert (d.sections(1).channels(c).points == 37, label);
%!     end
%!   end
%! end

%!test
%! % Every failure is an error with an identifier and a message naming the
%! % file, what was done and why; none leaves the file open.
%! foreign = [tempname() '.cfs'];
%! damaged = [tempname() '.cfs'];
%! fid = fopen (foreign, 'w'); fputs (fid, "not a recording\n"); fclose (fid);
%! copyfile (f, damaged);
%! fid = fopen (damaged, 'r+'); fseek (fid, 100, 'bof'); fwrite (fid, zeros (1, 200)); fclose (fid);
%! missing = [tempname() '.cfs'];
%! % A section that says 20 points of a channel whose bytes hold 10.
%! short = [tempname() '.cfs'];
%! h = tolvexan ('cfsCreateCFSFile', short, '', 1024, 1, 1, 0);
%! tolvexan ('cfsSetFileChan', h, 0, 'v', 'mV', 's', 2, 0, 2, 0);
%! assert (tolvexan ('cfsWriteData', h, 0, 0, 2, 1:10) == 0);
%! tolvexan ('cfsSetDSChan', h, 0, 0, 0, 20, 1, 0, 1, 0);
%! assert (tolvexan ('cfsAppendDS', h, 0, 0) == 0 && tolvexan ('cfsCloseFile', h) == 0);
%! unwind_protect
%!   cases = {
%!     missing, {},                       'tolvexan:open',      sprintf('cannot open ''%s'': there is no such file (-2)', missing)
%!     foreign, {},                       'tolvexan:open',      sprintf('cannot open ''%s'': not a data file of this library, or damaged (-3)', foreign)
%!     damaged, {},                       'tolvexan:open',      sprintf('cannot open ''%s'': not a data file of this library, or damaged (-3)', damaged)
%!     f,       {'sections', 4},          'tolvexan:noSection', sprintf('cannot read ''%s'': it has no data section 4 (it has 3)', f)
%!     f,       {'sections', [1 0]},      'tolvexan:noSection', sprintf('cannot read ''%s'': it has no data section 0 (it has 3)', f)
%!     f,       {'sections', 1.5},        'tolvexan:noSection', ''
%!     f,       {'channels', 3},          'tolvexan:noChannel', sprintf('cannot read ''%s'': it has no channel 3 (it has 3, numbered from 0)', f)
%!     f,       {'channels', {'Voltage', 'Pressure'}}, 'tolvexan:noChannel', sprintf('cannot read ''%s'': it has no channel named ''Pressure''', f)
%!     f,       {'chanels', 1},           'tolvexan:badOption', ''
%!     f,       {'raw'},                  'tolvexan:badOption', ''
%!     f,       {'range', [1 2 3]},       'tolvexan:badOption', ''
%!     f,       {'range', [NaN 1]},       'tolvexan:badOption', ''
%!     f,       {'raw', 'yes'},           'tolvexan:badOption', ''
%!     f,       {'channels', struct()},   'tolvexan:badOption', sprintf('cannot read ''%s'': channels must be channel numbers (from 0) or names', f)
%!     f,       {'sections', 'all'},      'tolvexan:badOption', sprintf('cannot read ''%s'': sections must be data section numbers (from 1)', f)
%!     3,       {},                       'tolvexan:badArgument', 'cannot open a file: its name must be a character row, not 3'
%!     ['ab'; 'cd'], {},                  'tolvexan:badArgument', 'cannot open a file: its name must be a character row, not a char'
%!     short,   {},                       'tolvexan:read',      sprintf('cannot read channel 0 of ''%s'': the library delivered fewer of its samples than the file describes', short)
%!   };
%!   for i = 1:rows (cases)
%!     [file, args, id, msg] = cases{i, :};
%!     fns = {@cfsread};
%!     if (isempty (args) && ! strcmp (file, short))
%!       fns{2} = @cfsinfo;
%!     end
%!     for fn = fns
%!       label = sprintf ('case %d (%s)', i, func2str (fn{1}));
%!       err = [];
%!       try
%!         fn{1} (file, args{:});
%!       catch err
%!       end
%!       assert (! isempty (err), [label ': no error']);
%!       assert_same (err.identifier, id, label);
%!       if (! isempty (msg))
%!         assert_same (err.message, msg, label);
%!       end
%!       if (ischar (file) && exist (file, 'file'))
%!         h = tolvexan ('cfsOpenFile', file, 1, 0);
%!         assert (h >= 0 || any (strcmp (file, {foreign, damaged})), [label ': left open']);
%!         if (h >= 0)
%!           assert (tolvexan ('cfsCloseFile', h) == 0);
%!         end
%!       end
%!     end
%!   end
%! unwind_protect_cleanup
%!   delete (foreign);
%!   delete (damaged);
%!   delete (short);
%! end_unwind_protect

%!test
%! % cfsdisp prints the file's description in the command window.
%! out = evalc ('cfsdisp (f)');
%! for want = {f, fx.comment, 'Voltage', 'Counter', 'Temperature', 'mV', 'degC', 'int16', ...
%!             'uint16', 'single', 'Subject', 'Patient 7 - baseline', 'Gain', 'Label', ...
%!             'sweep 2', '120001'}
%!   assert (! isempty (strfind (out, want{1})), ['cfsdisp shows no ' want{1}]);
%! end
%! assert (isequal (evalc ('cfsdisp (cfsinfo (f))'), strrep (out, f, f)));
%! % What is neither a file's name nor cfsinfo's description is refused.
%! for bad = {rmfield(cfsinfo (f), 'writer'), struct('channels', struct ([]), 'sections', struct ([])), 42}
%!   err = [];
%!   try
%!     evalc ('cfsdisp (bad{1})');
%!   catch err
%!   end
%!   assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:badArgument'));
%! end

%!test
%! % Each function's help gives its calling forms and an example.
%! for fn = {'cfsinfo', 'cfsread', 'cfswrite', 'cfsdisp', 'cfsplot'}
%!   text = evalc (['help ' fn{1}]);
%!   assert (! isempty (strfind (text, [fn{1} '('])), [fn{1} ': no calling form']);
%!   assert (! isempty (strfind (text, 'Example')), [fn{1} ': no example']);
%! end

%!test
%! delete (f);
