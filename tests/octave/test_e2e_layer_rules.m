% What the user layer takes and what it refuses: each case of a value that
% cannot be stored as given is refused with an identifier and a message
% naming the field and what it must be, before anything is written; an
% append takes the file's channels and interval; a file with section
% variables and no sections makes the round trip; time windows take the
% elements at the window's ends; -2 says its cause; cfsdisp's Source line;
% the temporaries of dead writers are removed and nobody else's.

%!function same_file (a, b, label)
%!  skip = {'file', 'date', 'time', 'created'};
%!  assert (isequal (rmfield (a, skip), rmfield (b, skip)), [label ': reads differ']);
%!endfunction

%!function err = error_of (f, varargin)
%!  err = [];
%!  try
%!    f (varargin{:});
%!  catch err
%!  end
%!endfunction

%!function [a, b] = two_outputs (f, varargin)
%!  [a, b] = f (varargin{:});
%!endfunction

%!test
%! folder = tempname ();
%! mkdir (folder);
%! target = fullfile (folder, 't.cfs');
%! good = fullfile (folder, 'good.cfs');
%! t = (0:8) / 1e3;
%! d.channels = struct ('name', 'v', 'yUnits', 'mV', 'xUnits', 's', 'dataType', 6);
%! d.sections = struct ('data', {{(1:9)'}});
%! cfswrite (good, d);
%! r = cfsread (good);
%! sec = @(f, v) setfield (d, 'sections', setfield (d.sections, f, v));
%! chan = @(f, v) setfield (d, 'channels', setfield (d.channels, f, v));
%! given = @(f, v) sec ('channels', setfield (struct ('yScale', 1, 'yOffset', 0), f, v));
%! scaled = @(type, x, a) setfield (setfield (d, 'channels', setfield (d.channels, 'dataType', type)), ...
%!                                  'sections', struct ('data', {{x}}, 'channels', struct ('yScale', a, 'yOffset', 0)));
%! many = d;
%! many.channels = repmat (d.channels, 1, 1025);
%! many.sections = struct ('data', {num2cell(ones (1, 1025))});
%! w = @(varargin) cfswrite (target, varargin{:});
%! cases = {
%!   % 1: times that are not evenly spaced
%!   w, {sec('time', {[0 2 3 4 5 6 7 8 10]})},   'tolvexan:badStruct', 'times of channel 0 of sections(1) are not evenly spaced'
%!   w, {sec('time', {[t(1:8) t(9) + 1e-7]})},   'tolvexan:badStruct', 'not evenly spaced: time'
%!   w, {sec('time', {'abcdefghi'})},            'tolvexan:badStruct', 'must be a vector of finite real numbers'
%!   % 3: section values without descriptions
%!   w, {sec('vars', {5})},                      'tolvexan:badStruct', 'sections(1).vars must be a cell of 0 values'
%!   % 4, 5: shapes that would be reinterpreted
%!   w, {{reshape(1:16, 4, 2, 2)}},              'tolvexan:badStruct', 'sweep 1 must be a real full matrix'
%!   w, {{t', t'; t', t'}},                      'tolvexan:badStruct', 'row or column cell, one entry per data section, not a 2x2 cell'
%!   w, {{{t', t'; t', t'}}},                    'tolvexan:badStruct', 'sweep 1 must be'
%!   w, {chan('yUnit', 'V')},                    'tolvexan:badStruct', 'channels has the field yUnit'
%!   w, {setfield(d, 'coment', 'x')},            'tolvexan:badStruct', 'the data has the field coment'
%!   w, {given('yscale', 2)},                    'tolvexan:badStruct', 'sections.channels has the field yscale'
%!   w, {d, 'names', {'a'}},                     'tolvexan:badOption', 'options of sweeps'
%!   % 8: limits, before anything is written
%!   w, {many},                                  'tolvexan:badStruct', 'it has 1025 channels; a file holds at most 1024'
%!   w, {chan('name', ['a' char(0) 'b'])},       'tolvexan:badStruct', 'channel 0 name must not contain a zero character'
%!   w, {setfield(d, 'sectionVars', repmat (struct ('description', 'x'), 1, 101))}, 'tolvexan:badStruct', 'at most 100'
%!   % 13: values whose stored value passes the type's range
%!   w, {scaled(6, [realmax; 1], 0.5)},          'tolvexan:badData', 'passes the range of double'
%!   w, {scaled(5, [1e36; 1], 1e-3)},            'tolvexan:badData', 'passes the range of single'
%!   w, {scaled(5, [1e39; 1], 1)},               'tolvexan:badData', 'passes the range of single'
%!   % 15, 16, 18: values of the wrong kind
%!   w, {given('yScale', [2 3])},                'tolvexan:badStruct', 'sections(1).channels(1).yScale must be one finite real number'
%!   w, {given('yScale', {2})},                  'tolvexan:badStruct', 'yScale must be one finite real number, not a cell'
%!   w, {given('yOffset', 1i)},                  'tolvexan:badStruct', 'yOffset must be one finite real number, not a complex double'
%!   w, {sec('channels', struct ('xScale', 'a', 'xOffset', 0))}, 'tolvexan:badStruct', 'xScale must be one finite real number, not ''a'''
%!   w, {{sparse([1; 2; 3])}},                   'tolvexan:badStruct', 'sweep 1 must be a real full matrix'
%!   w, {sec('data', {sparse([1; 2; 3])})},      'tolvexan:badStruct', 'must be a real full vector, not a sparse double'
%!   w, {{t'}, 'names', @sin},                   'tolvexan:badOption', 'names must be a text or a cell of texts'
%!   w, {{t'}, 'interval', {}},                  'tolvexan:badStruct', 'sample interval must be one finite real number'
%!   w, {{t'}, 'append', NaN},                   'tolvexan:badOption', 'append must be true or false, not NaN'
%!   w, {{t'}, 'dataType', {}},                  'tolvexan:badOption', 'dataType must be a code or class name'
%!   w, {setfield(d, 'raw', 'yes')},             'tolvexan:badStruct', 'raw must be true or false'
%!   @cfsread, {good, 'raw', NaN},               'tolvexan:badOption', 'raw must be true or false, not NaN'
%!   @cfsread, {good, 'raw', 1+2i},              'tolvexan:badOption', 'raw must be true or false'
%!   @cfsread, {good, 'range', 'ab'},            'tolvexan:badOption', 'range must be [x0 x1]'
%!   @cfsinfo, {good, 2},                        'tolvexan:badArgument', 'usage'
%!   @(varargin) two_outputs (@cfsinfo, varargin{:}), {good}, 'tolvexan:badArgument', 'usage'
%!   @(varargin) two_outputs (@cfsread, varargin{:}), {good}, 'tolvexan:badArgument', 'usage'
%!   @cfsdisp, {setfield(r, 'channels', setfield (r.channels, 'name', {1}))}, 'tolvexan:badArgument', 'info.channels.name must be a text, not a cell'
%!   @cfsdisp, {setfield(r, 'writer', 3)},       'tolvexan:badArgument', 'info.writer must be a struct array'
%!   @cfsplot, {setfield(r, 'sections', setfield (r.sections, 'data', {struct()}))}, 'tolvexan:badArgument', 'must be a real vector, not a struct'
%!   @cfsplot, {r, 1, 0, 5},                     'tolvexan:badArgument', 'usage'
%!   @cfsplot, {r, 1i},                          'tolvexan:badOption', 'section must be one data section number'
%!   % 16: names the module would refuse without an identifier
%!   @cfswrite, {repmat('a', 1, 1100), d},       'tolvexan:badArgument', 'its name has 1100 characters, at most 1023'
%!   @cfswrite, {fullfile(folder, repmat ('n', 1, 1000)), d}, 'tolvexan:badArgument', 'its temporary file beside it would have a name of'
%!   @cfswrite, {['a' char(0) 'b.cfs'], d},      'tolvexan:badArgument', 'must not contain a zero character'
%!   @cfsread, {repmat('a', 1, 1100)},           'tolvexan:badArgument', 'at most 1023'
%!   @cfsinfo, {['a' char(0)]},                  'tolvexan:badArgument', 'must not contain a zero character'
%! };
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [f, args, id, text] = cases{i, :};
%!     label = sprintf ('case %d', i);
%!     err = error_of (f, args{:});
%!     assert (! isempty (err), [label ': no error']);
%!     assert_same (err.identifier, id, [label ': ' err.message]);
%!     assert (isempty (text) || ! isempty (strfind (err.message, text)), [label ': ' err.message]);
%!     left = dir (folder);
%!     assert_same (sort ({left.name}), {'.', '..', 'good.cfs'}, [label ': left behind']);
%!   end
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect

%!test
%! % 2: an append takes the file's channels and interval unless told
%! % otherwise; given ones that differ are a mismatch, and the file stays.
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   cfswrite (f, {[(1:5)', (6:10)']}, 'names', {'Vm', 'Im'}, 'yUnits', {'mV', 'pA'}, ...
%!             'xUnits', 'ms', 'interval', 5e-5, 'dataType', {'int16', 'single'});
%!   cfswrite (f, {[(1:3)', (4:6)']}, 'append', true);
%!   r = cfsread (f);
%!   assert_same ({r.channels.name, r.channels.yUnits, r.channels.xUnits}, ...
%!                {'Vm', 'Im', 'mV', 'pA', 'ms', 'ms'}, 'channels');
%!   assert_same ([r.channels.dataType], [2 5], 'types');
%!   assert_same ([r.sections(2).channels.xScale], double (single ([5e-5 5e-5])), 'interval');
%!   assert_same (r.sections(2).data{2}, (4:6)', 'data');
%!   % The struct form without channels takes the file's too.
%!   cfswrite (f, struct ('sections', struct ('data', {{(7:8)', (9:10)'}})), 'append', true);
%!   assert_same ([cfsread(f).sections(3).channels.xScale], double (single ([5e-5 5e-5])), 'struct');
%!   fid = fopen (f); before = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%!   cases = {
%!     {'interval', 1e-3},          'sample interval 4.99999987e-05, the interval given is 0.00100000005'
%!     {'names', {'Vm', 'I'}},      'its channel 1 has name ''Im'''
%!     {'yUnits', 'mV'},            'its channel 1 has yUnits ''pA'''
%!     {'dataType', 'double'},      'its channel 0 (Vm) holds data type 2'
%!   };
%!   for i = 1:rows (cases)
%!     err = error_of (@cfswrite, f, {[1 3; 2 4]}, 'append', true, cases{i, 1}{:});
%!     assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:mismatch'), sprintf ('case %d', i));
%!     assert (! isempty (strfind (err.message, cases{i, 2})), err.message);
%!     fid = fopen (f); now = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%!     assert (isequal (now, before), sprintf ('case %d: file changed', i));
%!   end
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % 14: what cfsread returns of a file with section variables and no data
%! % sections is written again as it was.
%! f1 = [tempname() '.cfs'];
%! f2 = [tempname() '.cfs'];
%! unwind_protect
%!   d.channels = struct ('name', 'v', 'yUnits', 'mV', 'xUnits', 's', 'dataType', 2);
%!   d.sectionVars = struct ('description', {'gain', 'label'}, 'units', '', 'type', {5, 7}, 'size', {4, 10});
%!   d.fileVars = struct ('description', 'n', 'units', '', 'type', 4, 'value', 3);
%!   cfswrite (f1, d);
%!   r = cfsread (f1);
%!   assert (isequal (size (r.sections), [1 0]));
%!   cfswrite (f2, r);
%!   same_file (cfsread (f2), r, 'no sections');
%!   % A name that is not valid UTF-8 is a name like any other.
%!   [folder, name] = fileparts (f2);
%!   f3 = [folder '/' name char([200 255]) '.cfs'];
%!   cfswrite (f3, r);
%!   same_file (cfsread (f3), r, 'bytes in the name');
%!   out = evalc ('cfsdisp (f3)');
%!   delete (f3);
%! unwind_protect_cleanup
%!   delete (f1);
%!   delete (f2);
%! end_unwind_protect

%!test
%! % 6: a window takes the elements whose stored x value lies in it, to
%! % the precision of the file's single-precision offset and step: at each
%! % rate, windows on elements take both end elements, windows between
%! % elements those inside, and windows at or past either end of the
%! % channel what is there. The data holds each element's index.
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   for rate = [1e4, 2e4, 25e3, 44100, 5e4, 1e5]
%!     for offset = [0, 0.1]
%!       n = round (0.05 * rate);
%!       d.channels = struct ('name', 'i', 'yUnits', '', 'xUnits', 's', 'dataType', 4);
%!       d.sections = struct ('data', {{(0:n - 1)'}}, 'channels', ...
%!                            struct ('yScale', 1, 'yOffset', 0, 'xScale', 1 / rate, 'xOffset', offset));
%!       cfswrite (f, d);
%!       a = round (0.010 * rate);
%!       b = round (0.030 * rate);
%!       cases = {
%!         [a, b] / rate,                 a:b
%!         [a + 0.5, b - 0.5] / rate,     a + 1:b - 1
%!         [a - 1e-3, b + 1e-3] / rate,   a:b
%!         [a, a] / rate,                 a
%!         [-1, 0],                       0
%!         [-1, -1 / rate / 2],           zeros(1, 0)
%!         [n - 1, n + 5] / rate,         n - 1
%!         [n, n + 5] / rate,             zeros(1, 0)
%!         [-Inf, Inf],                   0:n - 1
%!       };
%!       for i = 1:rows (cases)
%!         [w, want] = cases{i, :};
%!         label = sprintf ('rate %g offset %g case %d', rate, offset, i);
%!         r = cfsread (f, 'range', w + offset * (abs (w) < Inf));
%!         got = r.sections(1).data{1}';
%!         assert (isequal (got, want), sprintf ('%s: %d elements from %g', label, numel (got), [got 0](1)));
%!         assert (numel (r.sections(1).time{1}) == numel (want), label);
%!       end
%!     end
%!   end
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % 9: the causes of -2, each in its own words; 12: cfsdisp's Source line.
%! folder = tempname ();
%! mkdir (folder);
%! f = fullfile (folder, 'f.cfs');
%! unwind_protect
%!   cfswrite (f, {(1:3)'});
%!   h = tolvexan ('cfsOpenFile', f, 1, 0);
%!   cases = {
%!     @cfsread,  {fullfile(folder, 'missing.cfs')},  'tolvexan:open',   'there is no such file (-2)'
%!     @cfsread,  {fullfile(folder, 'no', 'x.cfs')},  'tolvexan:open',   sprintf('its folder ''%s'' does not exist (-2)', fullfile (folder, 'no'))
%!     @cfswrite, {fullfile(folder, 'no', 'x.cfs'), {1}}, 'tolvexan:create', sprintf('its folder ''%s'' does not exist (-2)', fullfile (folder, 'no'))
%!     @cfswrite, {f, {1}},                          'tolvexan:create', 'it is open for writing or editing, here or in another process'
%!     @cfswrite, {f, {1}, 'append', true},          'tolvexan:open',   'it is open for writing or editing, here or in another process'
%!     @cfsread,  {folder},                          'tolvexan:open',   'that name is a folder''s (-2)'
%!   };
%!   for i = 1:rows (cases)
%!     [fn, args, id, text] = cases{i, :};
%!     err = error_of (fn, args{:});
%!     assert (! isempty (err) && strcmp (err.identifier, id), sprintf ('case %d', i));
%!     assert (! isempty (strfind (err.message, text)), sprintf ('case %d: %s', i, err.message));
%!   end
%!   assert (tolvexan ('cfsCloseFile', h) == 0);
%!   out = strsplit (evalc ('cfsdisp (f)'), "\n");
%!   assert_same (out{1}, ['Source:    ' f], 'Source line');
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect

%!test
%! % 10: a cfswrite removes the temporaries of the dead writers of its
%! % target (their lock files open), and cfsinfo and cfsread too; those of a
%! % live writer (its lock held open for writing), of other targets and
%! % other files stay.
%! folder = tempname ();
%! mkdir (folder);
%! t = fullfile (folder, 't.cfs');
%! put = @(name) fclose (fopen (fullfile (folder, name), 'w'));
%! lockFile = @(name) tolvexan ('cfsCreateCFSFile', fullfile (folder, name), '', 0, 0, 1, 0);
%! unwind_protect
%!   assert (tolvexan ('cfsCloseFile', lockFile ('.t.cfs.oct-dead1.lock')) == 0);
%!   put ('.t.cfs.oct-dead1.part'); put ('.t.cfs.oct-dead1.part-journal');
%!   put ('.t.cfs.oct-dead1.part.77-0.tmp');
%!   live = lockFile ('.t.cfs.oct-live1.lock');
%!   assert (live >= 0);
%!   put ('.t.cfs.oct-live1.part');
%!   % A lock whose creation died: only the library's temporary of it.
%!   put ('.t.cfs.oct-dead2.lock.99-0.tmp');
%!   assert (tolvexan ('cfsCloseFile', lockFile ('.u.cfs.oct-dead3.lock')) == 0);
%!   put ('.u.cfs.oct-dead3.part');
%!   put ('.t.cfs.notes'); put ('.t.cfs.a.b.part');
%!   cfswrite (t, {(1:3)'});
%!   % (The live writer's lock has its journal, of its open transaction.)
%!   left = dir (folder);
%!   left = left(! strcmp ({left.name}, '.t.cfs.oct-live1.lock-journal'));
%!   assert_same (sort ({left.name}), sort ({'.', '..', 't.cfs', '.t.cfs.oct-live1.lock', ...
%!                '.t.cfs.oct-live1.part', '.u.cfs.oct-dead3.lock', '.u.cfs.oct-dead3.part', ...
%!                '.t.cfs.notes', '.t.cfs.a.b.part'}), 'after cfswrite');
%!   % The writer dies (its lock is let go): a read of the target removes it.
%!   assert (tolvexan ('cfsCloseFile', live) == 0);
%!   cfsinfo (t);
%!   left = dir (folder);
%!   assert_same (sort ({left.name}), sort ({'.', '..', 't.cfs', '.u.cfs.oct-dead3.lock', ...
%!                '.u.cfs.oct-dead3.part', '.t.cfs.notes', '.t.cfs.a.b.part'}), 'after cfsinfo');
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect
