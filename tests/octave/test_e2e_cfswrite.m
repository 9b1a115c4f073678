% cfswrite against the project's library: round trips of every data type,
% scaled and not, with channels and sections of different lengths and
% variables of every type; the scale chosen from the data; rounding and
% saturation; the short form; and every error path, each leaving nothing
% half-written and an existing target as it was.

%!function same_file (a, b, label)
%!  % Two reads are equal in everything but the name and creation stamp.
%!  skip = {'file', 'date', 'time', 'created'};
%!  assert (isequal (rmfield (a, skip), rmfield (b, skip)), [label ': reads differ']);
%!endfunction

%!function d = typed_file (scaled, lengths)
%!  % One channel of each type code 2 to 6, each section's channels of the
%!  % lengths given (a row per section), data stored * scale + offset.
%!  codes = 2:6;
%!  d.comment = 'every type';
%!  d.channels = struct ('name', {'i16', 'u16', 'i32', 'f32', 'f64'}, 'yUnits', 'mV', ...
%!                       'xUnits', 's', 'dataType', num2cell (codes));
%!  for s = 1:rows (lengths)
%!    for k = 1:5
%!      n = lengths(s, k);
%!      i = (0:n - 1)';
%!      stored = {mod(i * 7919, 65536) - 32768, mod(i * 7919, 65536), ...
%!                mod(i * 104729, 2^32) - 2^31, double(single(sin(i) * 1e3)), cos(i) * pi};
%!      sc = [1 0];
%!      if (scaled)
%!        sc = double (single ([0.001 * k, -2.5 + k]));
%!      end
%!      d.sections(s).data{k} = stored{k} * sc(1) + sc(2);
%!      d.sections(s).channels(k) = struct ('yScale', sc(1), 'yOffset', sc(2), ...
%!                                          'xScale', double(single(1e-4 * k)), 'xOffset', 0.5);
%!      d.stored{s, k} = stored{k};
%!    end
%!  end
%!endfunction

%!function t = cfs_test_range (code)
%!  ranges = {[-32768 32767], [0 65535], [-2^31 2^31 - 1]};
%!  t = ranges{code - 1};
%!endfunction

%!test
%! % Round trips for each type, scaled and not, with channels of different
%! % lengths in one section (one of them empty) and sections of different
%! % lengths, one crossing the writer's blocks.
%! lengths = [1000 10 1 0 500; 70001 70001 3 2 65537; 1 1 1 1 1];
%! classes = {'int16', 'uint16', 'int32', 'single', 'double'};
%! for scaled = [false true]
%!   f1 = [tempname() '.cfs'];
%!   f2 = [tempname() '.cfs'];
%!   unwind_protect
%!     d = typed_file (scaled, lengths);
%!     cfswrite (f1, rmfield (d, 'stored'));
%!     r1 = cfsread (f1);
%!     raw = cfsread (f1, 'raw', true);
%!     for s = 1:rows (lengths)
%!       for k = 1:5
%!         label = sprintf ('scaled %d section %d channel %d', scaled, s, k - 1);
%!         x = r1.sections(s).data{k};
%!         assert (isa (x, 'double') && isequal (size (x), [lengths(s, k) 1]), label);
%!         assert (isequal (x, d.sections(s).data{k}), label);
%!         y = raw.sections(s).data{k};
%!         c = r1.sections(s).channels(k);
%!         assert (isa (y, classes{k}) && isequal (size (y), size (x)), label);
%!         if (k <= 3 || ! scaled)
%!           assert (isequal (double (y), d.stored{s, k}), label);
%!         else
%!           % Several stored floats can give the same physical value.
%!           assert (isequal (double (y) * c.yScale + c.yOffset, x), label);
%!         end
%!         assert (isequal ([c.points c.yScale c.yOffset c.xScale c.xOffset], ...
%!                          [lengths(s, k) cell2mat(struct2cell(d.sections(s).channels(k)))']), label);
%!         assert (isequal (r1.sections(s).time{k}, 0.5 + (0:lengths(s, k) - 1) * c.xScale), label);
%!       end
%!       % Channels follow one another inside the section.
%!       sizes = [2 2 4 4 8] .* lengths(s, :);
%!       assert (isequal ([r1.sections(s).channels.startOffset], [0 cumsum(sizes(1:4))]));
%!       assert (r1.sections(s).bytes == sum (sizes));
%!     end
%!     cfswrite (f2, r1);
%!     same_file (cfsread (f2), r1, sprintf ('scaled %d', scaled));
%!     cfswrite (f2, raw);
%!     same_file (cfsread (f2, 'raw', true), raw, sprintf ('raw, scaled %d', scaled));
%!   unwind_protect_cleanup
%!     delete (f1);
%!     delete (f2);
%!   end_unwind_protect
%! end

%!test
%! % A file written with other layouts (interleaved channels) and
%! % variables of every type reads back the same after cfswrite.
%! fx = e2e_fixture ();
%! f1 = [tempname() '.cfs'];
%! f2 = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (f1, fx);
%!   cfswrite (f2, cfsread (f1));
%!   same_file (cfsread (f2), cfsread (f1), 'interleaved');
%!   e2e_check (f2, fx);
%! unwind_protect_cleanup
%!   delete (f1);
%!   delete (f2);
%! end_unwind_protect

%!test
%! % Variables of codes 2 to 7, file and section, with their classes, and
%! % the writer's stamp in file variable 0.
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   d.channels = struct ('name', 'v', 'yUnits', 'V', 'xUnits', 's', 'dataType', 6);
%!   d.fileVars = struct ('description', {'a16', 'u16', 'a32', 'f32', 'f64', 'text', 'guess'}, ...
%!                        'units', {'n', 'n', 'n', 'V', 'V', '', 'x'}, ...
%!                        'type', {2, 3, 4, 5, 6, 7, []}, ...
%!                        'value', {-32768, 65535, -2^31, 0.1, pi, 'protocol A', 'texts are 7'});
%!   d.sectionVars = struct ('description', {'gain', 'label', 'count'}, 'units', {'x', '', 'n'}, ...
%!                           'type', {5, 7, 3});
%!   for s = 1:3
%!     d.sections(s).data = {s * ones(s, 1)};
%!     d.sections(s).vars = {s / 3, repmat('z', 1, 4 * s), 1000 * s};
%!   end
%!   cfswrite (f, d);
%!   r = cfsread (f);
%!   assert_same (r.writer, struct ('description', 'Written from Matlab', 'units', 'tolvexan', 'value', 1600), 'writer');
%!   want = struct ('description', {d.fileVars.description}, 'units', {d.fileVars.units}, ...
%!                  'type', {2, 3, 4, 5, 6, 7, 7}, 'size', {2, 2, 4, 4, 8, 10, 11}, ...
%!                  'value', {-32768, 65535, -2^31, double(single(0.1)), pi, 'protocol A', 'texts are 7'});
%!   assert_same (r.fileVars, want, 'file variables');
%!   assert_same (r.sectionVars, struct ('description', {'gain', 'label', 'count'}, ...
%!                                       'units', {'x', '', 'n'}, 'type', {5, 7, 3}, ...
%!                                       'size', {4, 12, 2}), 'section variables');
%!   for s = 1:3
%!     assert_same (r.sections(s).vars, {double(single(s / 3)), repmat('z', 1, 4 * s), 1000 * s}, ...
%!                  sprintf ('section %d', s));
%!   end
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % A file with no sections and a file with no channels.
%! cases = {
%!   struct('channels', struct('name', {'a', 'b'}, 'yUnits', 'V', 'xUnits', 's', 'dataType', {2, 5})), [2 0]
%!   struct('channels', struct([]), 'sections', struct('data', {{}, {}}, 'flags', {3, 0})),      [0 2]
%!   struct('channels', struct([]), 'comment', 'nothing at all'),                              [0 0]
%! };
%! for i = 1:rows (cases)
%!   [d, counts] = cases{i, :};
%!   f = [tempname() '.cfs'];
%!   unwind_protect
%!     cfswrite (f, d);
%!     r = cfsread (f);
%!     label = sprintf ('case %d', i);
%!     assert (isequal (size (r.channels), [1 counts(1)]) && isequal (size (r.sections), [1 counts(2)]), label);
%!     assert (isequal (fieldnames (r.sections)', {'number', 'flags', 'flagNumbers', 'bytes', 'vars', ...
%!                                                 'channels', 'data', 'time'}), label);
%!     for s = 1:counts(2)
%!       assert (isequal (r.sections(s).data, cell (1, 0)) && r.sections(s).bytes == 0, label);
%!       assert (r.sections(s).flags == d.sections(s).flags, label);
%!     end
%!     if (counts(1) > 0)
%!       assert (isequal ({r.channels.name}, {'a', 'b'}) && isequal ([r.channels.dataType], [2 5]), label);
%!     end
%!     f2 = [tempname() '.cfs'];
%!     cfswrite (f2, r);
%!     same_file (cfsread (f2), r, label);
%!     delete (f2);
%!   unwind_protect_cleanup
%!     delete (f);
%!   end_unwind_protect
%! end

%!test
%! % Without a scale, one is chosen from the data: its extremes take the
%! % ends of the type's range and every value reads back within half a
%! % step. Offsets far from the data's span keep the values within half a
%! % step too. Infinities saturate and do not set the scale.
%! cases = {
%!   2, linspace(-1, 1, 1001),                 true
%!   2, [0, 1e-3, 3e-4, 7e-4],                 true
%!   3, linspace(-40, 17.5, 5000),             true
%!   4, [-5e8, 3e8, 12345.678, -1],            true
%!   2, 1000 + linspace(0, 1e-3, 777),         false
%!   3, 1e7 + [0, 0.5, 1, 2],                  false
%!   2, [5.3, 5.3],                            false
%!   2, [7, 7, 7],                             false
%!   4, 1e12 * [1, 1],                         false
%!   2, [-Inf, 0, 0.25, 1, Inf],               false
%! };
%! for i = 1:rows (cases)
%!   [code, x, ends] = cases{i, :};
%!   x = x(:);
%!   f = [tempname() '.cfs'];
%!   unwind_protect
%!     d.channels = struct ('name', 'x', 'yUnits', 'u', 'xUnits', 's', 'dataType', code);
%!     d.sections = struct ('data', {{x}});
%!     cfswrite (f, d);
%!     r = cfsread (f);
%!     raw = cfsread (f, 'raw', true);
%!     label = sprintf ('case %d', i);
%!     c = r.sections(1).channels(1);
%!     assert (c.yScale > 0 && c.yScale == double (single (c.yScale)) && c.yOffset == double (single (c.yOffset)), label);
%!     y = r.sections(1).data{1};
%!     finite = isfinite (x);
%!     err = abs (y(finite) - x(finite));
%!     assert (all (err <= c.yScale / 2 + 8 * eps (max (abs (x(finite))))), ...
%!             sprintf ('%s: %g steps off', label, max (err) / c.yScale));
%!     t = cfs_test_range (code);
%!     stored = double (raw.sections(1).data{1});
%!     if (ends)
%!       % A single-precision scale resolves 2^32 steps only to 2^-23 of them.
%!       slack = floor ((t(2) - t(1)) * 2^-22);
%!       assert (min (stored) <= t(1) + slack && max (stored) >= t(2) - slack, [label ': range not filled']);
%!     end
%!     assert (all (stored(x == Inf) == t(2)) && all (stored(x == -Inf) == t(1)), label);
%!   unwind_protect_cleanup
%!     delete (f);
%!   end_unwind_protect
%! end

%!test
%! % With a scale given, values are rounded to the nearest stored value and
%! % saturated at the ends of the range.
%! cases = {
%!   2, 1,   0, [1.4 1.5 -1.5 -2.6 40000 -40000 Inf -Inf 32767.4], [1 2 -2 -3 32767 -32768 32767 -32768 32767]
%!   3, 1,   0, [-5 0.49 0.5 65535.4 70000],                       [0 0 1 65535 65535]
%!   4, 1,   0, [3e9 -3e9 2.5 -2.5],                               [2^31-1 -2^31 3 -3]
%!   2, 0.5, 10, [10 10.24 10.26 9.74 -1e6],                       [0 0 1 -1 -32768]
%! };
%! for i = 1:rows (cases)
%!   [code, a, b, x, want] = cases{i, :};
%!   f = [tempname() '.cfs'];
%!   unwind_protect
%!     d.channels = struct ('name', 'x', 'yUnits', 'u', 'xUnits', 's', 'dataType', code);
%!     d.sections = struct ('data', {{x}}, 'channels', struct ('yScale', a, 'yOffset', b));
%!     cfswrite (f, d);
%!     raw = cfsread (f, 'raw', true);
%!     assert_same (double (raw.sections(1).data{1})', want, sprintf ('case %d', i));
%!   unwind_protect_cleanup
%!     delete (f);
%!   end_unwind_protect
%! end

%!test
%! % The short form: sweeps as matrices or cells, names, units, interval
%! % and storage type for all channels or one each; times give the x axis.
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   t = (0:99)' / 1000;
%!   cfswrite (f, {[t, 2 * t], [t(1:5), -t(1:5)]}, 'names', {'up', 'down'}, 'yUnits', 'V', ...
%!             'interval', 1e-3, 'comment', 'short');
%!   r = cfsread (f);
%!   assert_same ({r.comment, r.channels.name, r.channels.yUnits, r.channels.xUnits}, ...
%!                {'short', 'up', 'down', 'V', 'V', 's', 's'}, 'names');
%!   assert_same ([r.channels.dataType], [6 6], 'default type');
%!   assert (isequal (r.sections(1).data, {t, 2 * t}) && isequal (r.sections(2).data, {t(1:5), -t(1:5)}));
%!   assert (r.sections(2).channels(2).xScale == double (single (1e-3)));
%!   cfswrite (f, {{1:10, [1; 2]}, {[], 5}}, 'dataType', {'int16', 5}, 'interval', [2 0.5], ...
%!             'xUnits', {'ms', 'us'});
%!   r = cfsread (f);
%!   assert_same ({r.channels.name, r.channels.className, r.channels.xUnits}, ...
%!                {'Channel 1', 'Channel 2', 'int16', 'single', 'ms', 'us'}, 'defaults');
%!   assert_same ([r.sections.channels], struct ('points', {10, 2, 0, 1}, 'yScale', ...
%!                {r.sections(1).channels(1).yScale, 1, 1, 1}, 'yOffset', ...
%!                {r.sections(1).channels(1).yOffset, 0, 0, 0}, 'xScale', {2, 0.5, 2, 0.5}, ...
%!                'xOffset', 0, 'startOffset', {0, 20, 0, 0}), 'layout');
%!   assert (max (abs (r.sections(1).data{1}' - (1:10))) <= r.sections(1).channels(1).yScale / 2);
%!   % Times give xOffset and xScale, as singles, the step checked by the
%!   % last time.
%!   x = (0:999) * 1e-4 + 0.25;
%!   d.channels = struct ('name', 'x', 'yUnits', 'u', 'xUnits', 's', 'dataType', 6);
%!   d.sections = struct ('data', {{x}}, 'time', {{x}});
%!   cfswrite (f, d);
%!   c = cfsinfo (f).sections(1).channels;
%!   assert ([c.xOffset c.xScale] == double (single ([0.25 1e-4])));
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % Every refusal is an error with an identifier; none leaves a file open,
%! % a temporary file behind, or an existing target changed.
%! folder = tempname ();
%! mkdir (folder);
%! target = fullfile (folder, 'target.cfs');
%! blocker = fullfile (folder, 'plain');
%! fid = fopen (blocker, 'w'); fputs (fid, 'a file, not a folder'); fclose (fid);
%! good.channels = struct ('name', 'v', 'yUnits', 'mV', 'xUnits', 's', 'dataType', 2);
%! good.sections = struct ('data', {{(1:10)'}});
%! cfswrite (target, good);
%! fid = fopen (target); before = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%! bad = @(f, v) setfield (good, f, v);
%! badsec = @(f, v) setfield (good, 'sections', setfield (good.sections, f, v));
%! badchan = @(f, v) setfield (good, 'channels', setfield (good.channels, f, v));
%! twochan = setfield (good, 'channels', [good.channels, good.channels]);
%! twochan.sections.data = {(1:10)', (1:10)'};
%! cases = {
%!   fullfile(blocker, 'x.cfs'), good,   {},                    'tolvexan:create'
%!   fullfile(folder, 'no', 'x.cfs'), good, {},                    'tolvexan:create'
%!   target, badsec('data', {[1; NaN; 3]}), {},                 'tolvexan:badData'
%!   target, badsec('data', {(1:70000)' .* [ones(69999, 1); NaN]}), {}, 'tolvexan:badData'
%!   target, good,                      {'apend', true},        'tolvexan:badOption'
%!   target, good,                      {'append'},             'tolvexan:badOption'
%!   target, 42,                        {},                     'tolvexan:badStruct'
%!   target, rmfield(good, 'channels'), {},                     'tolvexan:badStruct'
%!   target, setfield(good, 'channels', rmfield(good.channels, 'dataType')), {}, 'tolvexan:badStruct'
%!   target, badchan('dataType', 7),    {},                     'tolvexan:badStruct'
%!   target, badchan('dataType', 'int64'), {},                  'tolvexan:badStruct'
%!   target, badchan('name', repmat('n', 1, 21)), {},           'tolvexan:badStruct'
%!   target, badchan('yUnits', 'millivolt'), {},                'tolvexan:badStruct'
%!   target, badchan('spacing', 1),     {},                     'tolvexan:badStruct'
%!   target, bad('comment', repmat('c', 1, 73)), {},            'tolvexan:badStruct'
%!   target, badsec('data', {(1:10)', (1:10)'}), {},            'tolvexan:badStruct'
%!   target, badsec('data', {ones(2, 2)}), {},                  'tolvexan:badStruct'
%!   target, badsec('data', {{1}}),     {},                     'tolvexan:badStruct'
%!   target, badsec('time', {[0 1 2 4 5 6 7 8 9 10]}), {},      'tolvexan:badStruct'
%!   target, badsec('time', {1:3}),     {},                     'tolvexan:badStruct'
%!   target, badsec('channels', struct('yScale', 0, 'yOffset', 0)), {}, 'tolvexan:badStruct'
%!   target, badsec('flags', 65536),    {},                     'tolvexan:badStruct'
%!   target, badsec('bytes', 19),       {},                     'tolvexan:badStruct'
%!   target, setfield(twochan, 'sections', setfield(twochan.sections, 'channels', ...
%!             struct('startOffset', {0, 10}))), {},            'tolvexan:badStruct'
%!   target, bad('fileVars', struct('description', 'n', 'type', 2, 'value', 40000)), {}, 'tolvexan:badStruct'
%!   target, bad('fileVars', struct('description', 'n', 'type', 7, 'size', 3, 'value', 'four')), {}, 'tolvexan:badStruct'
%!   target, bad('fileVars', struct('description', 'n', 'type', 6, 'value', 'text')), {}, 'tolvexan:badStruct'
%!   target, bad('sectionVars', struct('description', 'n', 'type', 6)), {}, 'tolvexan:badStruct'
%!   target, bad('fileVars', 3),        {},                     'tolvexan:badStruct'
%!   target, badchan('dataType', ['in'; 'ts']), {},             'tolvexan:badStruct'
%!   target, {[1 2 3]},                 {'names', {'a', 'b'}},  'tolvexan:badStruct'
%!   target, {[1; 2], [1 2; 3 4]},      {},                     'tolvexan:badStruct'
%!   [target 'x'], good,                {'append', true},       'tolvexan:open'
%!   3,      good,                      {},                     'tolvexan:badArgument'
%! };
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [file, d, args, id] = cases{i, :};
%!     label = sprintf ('case %d', i);
%!     err = [];
%!     try
%!       cfswrite (file, d, args{:});
%!     catch err
%!     end
%!     assert (! isempty (err), [label ': no error']);
%!     assert_same (err.identifier, id, label);
%!     assert (! isempty (strfind (err.message, 'cfswrite')) || ! isempty (strfind (err.message, 'cannot')), label);
%!     left = dir (folder);
%!     assert_same (sort ({left.name}), {'.', '..', 'plain', 'target.cfs'}, [label ': left behind']);
%!     fid = fopen (target); after = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%!     assert (isequal (after, before), [label ': target changed']);
%!     h = tolvexan ('cfsOpenFile', target, 1, 0);
%!     assert (h >= 0, [label ': target left open']);
%!     assert (tolvexan ('cfsCloseFile', h) == 0);
%!   end
%!   % A finished write replaces the target in one step.
%!   cfswrite (target, setfield (good, 'comment', 'second'));
%!   assert_same (cfsinfo (target).comment, 'second', 'replaced');
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect

%!test
%! % A target that is open for editing is neither replaced nor appended to,
%! % so the editor's work, committed after, is kept; once it is closed the
%! % target is replaced. A file at the target that is not of this library
%! % is replaced.
%! f = [tempname() '.cfs'];
%! [folder, name] = fileparts (f);
%! unwind_protect
%!   cfswrite (f, {(1:3)'});
%!   h = tolvexan ('cfsOpenFile', f, 1, 0);
%!   assert (h >= 0);
%!   cases = {{}, 'tolvexan:create'; {'append', true}, 'tolvexan:open'};
%!   for i = 1:rows (cases)
%!     [args, id] = cases{i, :};
%!     err = [];
%!     try
%!       cfswrite (f, {(4:5)'}, args{:});
%!     catch err
%!     end
%!     assert (! isempty (err), sprintf ('case %d: no error', i));
%!     assert_same (err.identifier, id, sprintf ('case %d', i));
%!     assert (! isempty (strfind (err.message, '(-2)')), err.message);
%!     assert (isempty (dir (fullfile (folder, ['.' name '*']))), 'temporary file left');
%!   end
%!   tolvexan ('cfsSetComment', h, 'edited');
%!   assert (tolvexan ('cfsCloseFile', h) == 0);
%!   info = cfsinfo (f);
%!   assert_same ({info.comment, info.sections.channels.points}, {'edited', 3}, 'edit lost');
%!   cfswrite (f, {(4:5)'});
%!   cfswrite (f, {(6:9)'}, 'append', true);
%!   info = cfsinfo (f);
%!   assert_same (arrayfun (@(s) s.channels.points, info.sections), [2 4], 'replaced, appended');
%!   fid = fopen (f, 'w'); fputs (fid, 'not a recording'); fclose (fid);
%!   cfswrite (f, {(1:3)'});
%!   assert_same (cfsinfo (f).sections.channels.points, 3, 'foreign file replaced');
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect
