function [d, varargout] = cfsread (file, varargin)
  % CFSREAD  Read a CFS data file: its description and its samples.
  %
  %   d = cfsread(file)
  %   d = cfsread(file, 'sections', s, 'channels', c, 'range', [x0 x1], 'raw', true)
  %
  %   d holds everything that cfsinfo returns, and in each data section
  %   d.sections(s) two cells with one entry per channel of d.channels:
  %     data{k}  a column of the samples in physical units,
  %              stored value * yScale + yOffset
  %     time{k}  their x values, xOffset + i * xScale for element i (from
  %              0), as a row; in Octave it is a range, which takes no
  %              memory however long the channel is
  %   and d.raw says whether data holds stored values (see 'raw').
  %
  %   Options (names in any case):
  %     'sections'  data section numbers (from 1), in the order wanted
  %     'channels'  the file's channel numbers (from 0), or channel names
  %                 (a text or a cell of texts); d.channels(k) says which
  %     'range'     [x0 x1]: only the elements whose x value lies in
  %                 x0 <= x <= x1, read through the first element and the
  %                 count; a range past the end gives the elements up to
  %                 the end, or none. The x values are those the file
  %                 describes, xOffset + i * xScale with its single-
  %                 precision offset and step (at 20 kHz the step is
  %                 4.99999987e-05 and element 200 lies at 0.0099999997),
  %                 and an element belongs to [x0 x1] when its x value is
  %                 within their precision of it: a millionth of a step
  %                 plus 2^-24 of |xOffset| + i * |xScale|, at most a
  %                 quarter step. So [0.010 0.030] at 20 kHz gives the
  %                 401 elements 200 to 600, both ends included, and a
  %                 window whose ends fall between elements gives those
  %                 inside it
  %     'raw'       true: data{k} holds the stored values in their own
  %                 class (int16, uint16, int32, single or double),
  %                 unscaled: a quarter of the memory for int16
  %   Only what is asked for is read.
  %
  %   Errors have identifiers tolvexan:...: tolvexan:open (missing, foreign
  %   or damaged file), tolvexan:badOption, tolvexan:noSection,
  %   tolvexan:noChannel, tolvexan:read (a refusal while reading, a failed
  %   piece of samples included, and samples that the file describes but
  %   does not hold, which would otherwise read as zeros, and a channel
  %   whose data type code is not a sample type where it has elements to
  %   read; where it has none its data is empty), tolvexan:damaged (stored
  %   bytes that fail their checksum: the message names the data section
  %   and the channel; other sections still read). The file is closed on
  %   every path, and the warning settings are left as they are.
  %
  %   Example:
  %     d = cfsread('recording.cfs', 'channels', 'Voltage', 'sections', 2);
  %     plot(d.sections(1).time{1}, d.sections(1).data{1});
  %     xlabel(d.channels(1).xUnits); ylabel(d.channels(1).yUnits);
  %
  %   See also CFSINFO, CFSWRITE, CFSPLOT, CFSDISP.
  if (nargin < 1 || nargout > 1)
    error ('tolvexan:badArgument', 'usage: d = cfsread (file, name, value, ...)');
  end
  persistent defaults;
  if (isempty (defaults))
    defaults = struct ('sections', ':', 'channels', ':', 'range', [], 'raw', false);
  end
  opts = defaults;
  if (numel (varargin) == 2 && ischar (varargin{1}) && isrow (varargin{1}) ...
      && isfield (defaults, varargin{1}))
    % One option, named as it is known: what cfs_options does with it.
    opts.(varargin{1}) = varargin{2};
  elseif (~ isempty (varargin))
    opts = cfs_options (varargin, opts, 'cfsread');
  end
  range = opts.range;
  if (~ (isnumeric (range) && isempty (range)) ...
      && ~ (isnumeric (range) && isreal (range) && ~ issparse (range) && numel (range) == 2 ...
            && ~ any (isnan (range(:)))))
    error ('tolvexan:badOption', 'cfsread: range must be [x0 x1], two real numbers, not %s', ...
           cfs_shown (range));
  end
  range = double (range);
  raw = opts.raw;
  if (~ (islogical (raw) && isscalar (raw) && ~ issparse (raw)))
    raw = cfs_flag (raw, 'raw', @(varargin) error ('tolvexan:badOption', ['cfsread: ' varargin{1}], ...
                                                   varargin{2:end}));
  end
  if (isnumeric (opts.sections) && isempty (opts.sections))
    opts.sections = zeros (1, 0);
  end

  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  [d, table, fields] = cfs_info_read (h, file, opts.sections, opts.channels);
  d.raw = raw;

  chans = [d.channels.number];
  types = [d.channels.dataType];
  numbers = table.number;
  ns = numel (numbers);
  nk = numel (chans);
  XS = table.xScale;
  XO = table.xOffset;
  COUNT = table.points;
  FIRST = zeros (size (COUNT));
  if (~ isempty (range))
    % The window's elements once for each different x axis.
    [kinds, which] = cfs_distinct_rows ([XO(:), XS(:), COUNT(:)]);
    spans = zeros (rows (kinds), 2);
    for j = 1:rows (kinds)
      [spans(j, 1), spans(j, 2)] = cfs_span (range, kinds(j, 1), kinds(j, 2), kinds(j, 3));
    end
    FIRST(:) = spans(which, 1);
    COUNT(:) = spans(which, 2);
  end
  % Every chosen channel of every chosen section in one call of the native
  % helper, which scales as it reads and refuses what cannot be read.
  % It gives for each channel its sections' runs, or (in MATLAB) a column
  % of them end to end, which is cut here into the sections' columns.
  try
    columns = cfs_native ('read', file, h, chans, numbers, types, FIRST, COUNT, table.yScale, ...
                          table.yOffset, raw);
  catch err
    cfs_native_error (err);
  end
  if (ns == 1)
    % One section: its columns are the channels' columns as they come.
    D = reshape (columns, nk, 1);
  else
    D = cell (nk, ns);
    for k = 1:nk
      if (iscell (columns{k}))
        D(k, :) = columns{k};
      else
        D(k, :) = mat2cell (columns{k}, COUNT(k, :), 1);
      end
    end
  end
  % Each different x axis is made once (cfs_time: in Octave a range, three
  % numbers however long it is) and shared by the sections that have it,
  % which in most files is all of them.
  if (nk * ns == 1)
    % One channel of one section: its axis, and its column as it came.
    time = {{cfs_time(XO, XS, FIRST, COUNT)}};
    data = {D};
  else
    xRows = [XO(:), XS(:), FIRST(:), COUNT(:)];
    [kinds, which] = cfs_distinct_rows (xRows);
    made = cell (rows (kinds), 1);
    for j = 1:rows (kinds)
      made{j} = cfs_time (kinds(j, 1), kinds(j, 2), kinds(j, 3), kinds(j, 4));
    end
    if (rows (kinds) == 1)
      % One axis for all: the same row of them in every section.
      time = cell (1, ns);
      time(:) = {made(ones (1, nk))};
    else
      time = cfs_by_section (reshape (made(which), nk, ns));
    end
    data = cfs_by_section (D);
  end
  % The sections' structs are made once, with their samples.
  d.sections = struct (fields{:}, 'data', data, 'time', time);
  cfs_check_record ('read', 'read', file);
end
